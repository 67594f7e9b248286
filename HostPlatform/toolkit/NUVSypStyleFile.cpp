/*
 * Turns a widget style written as XML into a tree of NUVSypStyleNode, and refuses it at the first
 * thing that breaks the format. Load reads the bytes and hands them to Parse, which checks the
 * root and the templates itself and leaves the controls to Reader, driven by the kRules table.
 * Reader keeps the message of a failure in `error`, and Parse copies it out to its caller.
 * LineIndex turns the parser's byte offsets into line numbers, so it must be built from the same
 * content that is parsed. A failure gives nullopt, not a partial tree.
 */
#include "HostPlatform/toolkit/NUVSypStyleFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pugixml.hpp>
#include <set>
#include <sstream>

namespace {

// What one kind of control may and must carry. `required` may also name a common attribute, as
// Label does with `label`, without listing it in `attributes`.
struct ElementRule {
  const char* element;
  std::vector<const char*> attributes;  // besides the common ones
  std::vector<const char*> required;
  bool container;
};

const char* const kCommon[] = {"name", "label", "visible", "enabled"};

// The message for an unknown control in ReadControl lists these elements by hand, so a new row
// here needs a change there too.
const ElementRule kRules[] = {
    {"GroupBox", {}, {}, true},
    {"Label", {}, {"label"}, false},
    {"SpinBox", {"property", "min", "max"}, {"property"}, false},
    {"Slider", {"property", "min", "max"}, {"property", "min", "max"}, false},
    {"RadioButton", {"property"}, {"property"}, false},
    {"CheckBox", {"property"}, {"property"}, false},
    {"Button", {"event"}, {"event"}, false},
};

// The match is exact, case included. The result points into the static table, so it can be kept;
// null means an unknown element.
const ElementRule* RuleOf(const std::string& element) {
  for (const ElementRule& rule : kRules)
    if (element == rule.element) return &rule;
  return nullptr;
}

bool IsBoolean(const std::string& v) {
  return v == "true" || v == "false" || v == "1" || v == "0";
}

// Names of properties and events: a letter or '_' first, then letters, digits and '_'.
bool IsIdentifier(const std::string& v) {
  // The casts are needed because isalpha and isalnum are undefined for negative values, which a
  // non-ASCII byte is where char is signed.
  if (v.empty() || !(std::isalpha(static_cast<unsigned char>(v[0])) || v[0] == '_')) return false;
  return std::all_of(v.begin(), v.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

bool IsNumber(const std::string& v) {
  if (v.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so a leftover ERANGE
  // would refuse a good number.
  errno = 0;
  std::strtod(v.c_str(), &end);
  // The whole text must be consumed: "3mm" stops at the 'm' and is refused. "1e999" is read to its
  // end but overflows, so ERANGE refuses it.
  return end && *end == '\0' && errno != ERANGE;
}

// Lines of a buffer, for the offsets that the parser gives.
class LineIndex {
 public:
  explicit LineIndex(const std::string& content) {
    for (std::size_t i = 0; i < content.size(); ++i)
      if (content[i] == '\n') breaks_.push_back(i);
  }
  int LineOf(std::ptrdiff_t offset) const {
    // A negative offset means that the position is unknown; 0 stands for no line, since real lines
    // start at 1.
    if (offset < 0) return 0;
    const auto after =
        std::lower_bound(breaks_.begin(), breaks_.end(), static_cast<std::size_t>(offset));
    return static_cast<int>(after - breaks_.begin()) + 1;
  }

 private:
  // Offsets of the '\n' bytes in ascending order, which the binary search in LineOf relies on.
  std::vector<std::size_t> breaks_;
};

class Reader {
 public:
  // Both arguments are kept by reference and must outlive the reader.
  Reader(const std::string& path, const LineIndex& lines) : path_(path), lines_(lines) {}

  std::string error;

  int Line(const pugi::xml_node& node) const { return lines_.LineOf(node.offset_debug()); }

  // The result is always false, so a check can record its problem and leave in one return
  // statement.
  bool Fail(const pugi::xml_node& node, const std::string& problem) {
    error = path_ + ":" + std::to_string(Line(node)) + ": " + problem;
    return false;
  }

  // Only elements, comments and processing instructions may stand between elements.
  bool CheckContent(const pugi::xml_node& node, const std::string& where) {
    // Under parse_default the parser drops text that is only white space, so the indentation
    // between elements does not count as text here.
    for (const pugi::xml_node child : node.children()) {
      // Plain text is reported at the line of the element that holds it, a CDATA section at its
      // own.
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
        return Fail(child.type() == pugi::node_pcdata ? node : child,
                    "unexpected text in " + where);
    }
    return true;
  }

  // `depth` counts the controls that hold this one and the one itself.
  bool ReadControl(const pugi::xml_node& node, NUVSypStyleNode& out, std::set<std::string>& names,
                   int depth) {
    // Set before the checks because their messages quote out.element. After a failure `out` is
    // half filled, and Parse drops the whole tree.
    out.element = node.name();
    out.line = Line(node);
    // Parse starts at depth 1, so a control at level 64 passes and one at level 65 fails before
    // the recursion goes any deeper.
    if (depth > NUVSypStyleFile::kMaxNesting)
      return Fail(node, "<" + out.element + "> nests controls deeper than " +
                            std::to_string(NUVSypStyleFile::kMaxNesting) + " levels");
    const ElementRule* rule = RuleOf(out.element);
    if (!rule) {
      return Fail(node, "unknown control <" + out.element +
                            "> (GroupBox, Label, SpinBox, Slider, RadioButton, CheckBox, Button)");
    }
    for (const pugi::xml_attribute attribute : node.attributes()) {
      const std::string name = attribute.name();
      const std::string value = attribute.value();
      const bool common = std::any_of(std::begin(kCommon), std::end(kCommon),
                                      [&](const char* a) { return name == a; });
      const bool own = std::any_of(rule->attributes.begin(), rule->attributes.end(),
                                   [&](const char* a) { return name == a; });
      if (!common && !own)
        return Fail(node, "unknown attribute '" + name + "' of <" + out.element + ">");
      if ((name == "visible" || name == "enabled") && !IsBoolean(value))
        return Fail(node, "attribute '" + name + "' of <" + out.element +
                              "> must be true or false, not '" + NUVSypStyleFile::Shown(value) +
                              "'");
      if ((name == "property" || name == "event") && !IsIdentifier(value))
        return Fail(node, "attribute '" + name + "' of <" + out.element +
                              "> must name a property or an event, not '" +
                              NUVSypStyleFile::Shown(value) + "'");
      // "10" passes as a number and "MinAngle" as a property name; "10mm" is neither, since a name
      // cannot start with a digit.
      if ((name == "min" || name == "max") && !IsNumber(value) && !IsIdentifier(value))
        return Fail(node, "attribute '" + name + "' of <" + out.element +
                              "> must be a number or the name of a property, not '" +
                              NUVSypStyleFile::Shown(value) + "'");
      if ((name == "name" || name == "label") && value.empty())
        return Fail(node, "attribute '" + name + "' of <" + out.element + "> is empty");
      // The set is shared by the whole recursion, so a name repeated in another group box of the
      // same template is caught too.
      if (name == "name" && !names.insert(value).second)
        return Fail(node, "the name '" + NUVSypStyleFile::Shown(value) +
                              "' is given twice in the template");
      out.attributes.emplace_back(name, value);
    }
    // Presence is enough here, because the loop above has already refused an empty value for the
    // attributes that kRules requires.
    for (const char* required : rule->required)
      if (!out.Attribute(required))
        return Fail(node, "<" + out.element + "> needs the attribute '" + required + "'");
    if (!CheckContent(node, "<" + out.element + ">")) return false;
    for (const pugi::xml_node child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      if (!rule->container)
        return Fail(child, "<" + out.element + "> cannot hold <" + child.name() + ">");
      // The child is filled in place. The recursion adds to the child's own children and not to
      // this vector, so the reference from back() stays valid during the call.
      out.children.emplace_back();
      if (!ReadControl(child, out.children.back(), names, depth + 1)) return false;
    }
    return true;
  }

 private:
  const std::string& path_;
  const LineIndex& lines_;
};

}  // namespace

// The first match wins. The pointer leads into `attributes`, so it must not be used after that
// vector changes or the node is gone.
const std::string* NUVSypStyleNode::Attribute(const char* name) const {
  for (const auto& attribute : attributes)
    if (attribute.first == name) return &attribute.second;
  return nullptr;
}

std::optional<NUVSypStyleFile> NUVSypStyleFile::Load(const std::string& path, std::string& error) {
  struct stat info {};
  // stat runs first because its errno gives the reason for the message, such as a missing file.
  if (::stat(path.c_str(), &info) != 0) {
    error = path + ": cannot read the style file: " + std::strerror(errno);
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  // A directory passes stat as well, so the file type is tested along with the stream.
  if (!S_ISREG(info.st_mode) || !in) {
    error = path + ": cannot read the style file: not a readable file";
    return std::nullopt;
  }
  std::ostringstream content;
  content << in.rdbuf();
  return Parse(path, content.str(), error);
}

std::optional<NUVSypStyleFile> NUVSypStyleFile::Parse(const std::string& path,
                                                      const std::string& content,
                                                      std::string& error) {
  const LineIndex lines(content);
  pugi::xml_document document;
  // Naming the encoding keeps the parser from guessing one and converting the buffer, so its
  // offsets stay byte offsets into `content`, as LineIndex needs.
  const pugi::xml_parse_result parsed = document.load_buffer(
      content.data(), content.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    error = path + ":" + std::to_string(std::max(1, lines.LineOf(parsed.offset))) + ": " +
            parsed.description();
    return std::nullopt;
  }
  Reader reader(path, lines);
  const pugi::xml_node root = document.document_element();
  if (!root) {
    error = path + ":1: no element";
    return std::nullopt;
  }
  if (std::strcmp(root.name(), "SypStyle") != 0) {
    reader.Fail(root, std::string("the root element is <") + root.name() + ">, not <SypStyle>");
    error = reader.error;
    return std::nullopt;
  }
  NUVSypStyleFile file;
  file.path_ = path;
  file.rootLine_ = reader.Line(root);
  // The root takes no attributes at all, so looking at the first one is enough.
  if (root.first_attribute()) {
    reader.Fail(root, std::string("unknown attribute '") + root.first_attribute().name() +
                          "' of <SypStyle>");
    error = reader.error;
    return std::nullopt;
  }
  if (!reader.CheckContent(root, "<SypStyle>")) {
    error = reader.error;
    return std::nullopt;
  }
  for (const pugi::xml_node node : root.children()) {
    if (node.type() != pugi::node_element) continue;
    if (std::strcmp(node.name(), "Template") != 0) {
      reader.Fail(node, std::string("<SypStyle> holds templates only, not <") + node.name() + ">");
      error = reader.error;
      return std::nullopt;
    }
    NUVSypStyleNode templateNode;
    templateNode.element = "Template";
    templateNode.line = reader.Line(node);
    for (const pugi::xml_attribute attribute : node.attributes()) {
      if (std::strcmp(attribute.name(), "name") != 0) {
        reader.Fail(node,
                    std::string("unknown attribute '") + attribute.name() + "' of <Template>");
        error = reader.error;
        return std::nullopt;
      }
      templateNode.attributes.emplace_back("name", attribute.value());
    }
    // Points into templateNode, so its last use must come before the node is moved into the file
    // below.
    const std::string* name = templateNode.Attribute("name");
    if (!name || name->empty()) {
      reader.Fail(node, "<Template> needs a non-empty attribute 'name'");
      error = reader.error;
      return std::nullopt;
    }
    // Only the templates before this one are in `file` yet, so the error is reported at the later
    // of the two.
    if (file.FindTemplate(*name)) {
      reader.Fail(node, "the template '" + Shown(*name) + "' is defined twice");
      error = reader.error;
      return std::nullopt;
    }
    if (!reader.CheckContent(node, "<Template>")) {
      error = reader.error;
      return std::nullopt;
    }
    // A new set for each template: two templates may use the same control names.
    std::set<std::string> names;
    for (const pugi::xml_node child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      templateNode.children.emplace_back();
      if (!reader.ReadControl(child, templateNode.children.back(), names, 1)) {
        error = reader.error;
        return std::nullopt;
      }
    }
    file.templates_.push_back(std::move(templateNode));
  }
  return file;
}

std::string NUVSypStyleFile::Shown(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    // Unsigned, so that bytes from 0x80 up compare as large values and UTF-8 text passes through
    // unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      shown += c;
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else {
      static const char kDigits[] = "0123456789abcdef";
      // The high half of the byte, then the low half: 0x1b gives 1 and 11, shown as \x1b.
      shown += {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 15]};
    }
  }
  return shown;
}

// Parse also calls this on the file it is still building, to find duplicates. The pointer leads
// into templates_ and lasts no longer than they do.
const NUVSypStyleNode* NUVSypStyleFile::FindTemplate(const std::string& name) const {
  for (const NUVSypStyleNode& t : templates_)
    if (const std::string* n = t.Attribute("name"); n && *n == name) return &t;
  return nullptr;
}

/*
 * Reads a PLY file whole into memory, parses its text header into a list of elements and their
 * properties, then walks the body in that declared order to build a Scene. The header fixes the
 * type of each value, and Body hands the values over one at a time as doubles, whatever the
 * encoding. Vertices and triangle indices gather in local arrays; indices are checked, positions
 * centred and normals settled only once the whole body is read, as these steps need all the
 * vertices. Faults found in the header or body are thrown and become the error text at the end of
 * Read, and the caller's scene is replaced only as the last step.
 */
#include "model/PlyReader.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <glm/vec3.hpp>
#include <iterator>
#include <new>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "model/BoundsCentre.h"
#include "model/LeftOutWords.h"
#include "model/MeshNormals.h"
#include "model/TextFields.h"

namespace nuvhost::model {

namespace {

// Taken by a vertex whose element lacks any one of the three colour channels.
const glm::vec3 kNeutral(0.78f, 0.78f, 0.80f);
// More faces or vertices than this many claimed by a header is no file we can hold.
constexpr std::uint64_t kMostItems = std::uint64_t{1} << 31;

enum class Type { Int8, Uint8, Int16, Uint16, Int32, Uint32, Float32, Float64 };

// Several words name one type ("uchar" and "uint8" both give Uint8). On an unknown word type is
// left as it was, so the caller must look at the result.
bool TypeNamed(const std::string& name, Type& type) {
  static const std::pair<const char*, Type> kNames[] = {
      {"char", Type::Int8},      {"int8", Type::Int8},       {"uchar", Type::Uint8},
      {"uint8", Type::Uint8},    {"short", Type::Int16},     {"int16", Type::Int16},
      {"ushort", Type::Uint16},  {"uint16", Type::Uint16},   {"int", Type::Int32},
      {"int32", Type::Int32},    {"uint", Type::Uint32},     {"uint32", Type::Uint32},
      {"float", Type::Float32},  {"float32", Type::Float32}, {"double", Type::Float64},
      {"float64", Type::Float64}};
  for (const auto& [word, value] : kNames)
    if (name == word) {
      type = value;
      return true;
    }
  return false;
}

// The bytes a value takes in a binary body. Body::Next reads into a buffer of 8, so no type may be
// larger than that.
std::size_t SizeOf(Type type) {
  switch (type) {
    case Type::Int8:
    case Type::Uint8:
      return 1;
    case Type::Int16:
    case Type::Uint16:
      return 2;
    case Type::Int32:
    case Type::Uint32:
    case Type::Float32:
      return 4;
    case Type::Float64:
      return 8;
  }
  return 1;
}

// For a list, type is that of the items and countType that of the number before them; otherwise
// countType is not used.
struct Property {
  std::string name;
  Type type = Type::Float32;
  bool list = false;
  Type countType = Type::Uint8;
};

// The properties stay in header order, which is the order of their values within each item of the
// body.
struct Element {
  std::string name;
  std::uint64_t count = 0;
  std::vector<Property> properties;
};

// The values of the body, ASCII or binary, one at a time.
class Body {
 public:
  Body(std::string_view data, bool ascii, bool bigEndian)
      : data_(data), ascii_(ascii), bigEndian_(bigEndian) {}

  // Nothing in the body marks where a value belongs, so callers must ask for every value in header
  // order, wanted or not. In ASCII the type is ignored and the next word is parsed as it stands. A
  // double holds each of the types exactly, 32-bit integers included.
  double Next(Type type) {
    if (ascii_) {
      while (at_ < data_.size() && std::isspace(static_cast<unsigned char>(data_[at_]))) ++at_;
      std::size_t end = at_;
      while (end < data_.size() && !std::isspace(static_cast<unsigned char>(data_[end]))) ++end;
      double value = 0;
      // An empty word means that the text ran out before the elements did.
      if (end == at_ || !TextFields::Real(data_.substr(at_, end - at_), value))
        throw std::runtime_error("a value of the body is not a number");
      at_ = end;
      return value;
    }
    const std::size_t size = SizeOf(type);
    // at_ never passes the end of the data, so the subtraction cannot wrap round.
    if (data_.size() - at_ < size) throw std::runtime_error("the body ends before its elements do");
    unsigned char bytes[8];
    std::memcpy(bytes, data_.data() + at_, size);
    at_ += size;
    // Swapped only where the file's order differs from the machine's: big-endian 00 00 01 02
    // becomes 02 01 00 00 on a little-endian machine and reads as 258.
    if (bigEndian_ != (std::endian::native == std::endian::big)) std::reverse(bytes, bytes + size);
    switch (type) {
      case Type::Int8:
        // The cast brings the sign back: byte 255 is -1 here, but 255 as Uint8.
        return static_cast<std::int8_t>(bytes[0]);
      case Type::Uint8:
        return bytes[0];
      case Type::Int16: {
        std::int16_t v;
        std::memcpy(&v, bytes, 2);
        return v;
      }
      case Type::Uint16: {
        std::uint16_t v;
        std::memcpy(&v, bytes, 2);
        return v;
      }
      case Type::Int32: {
        std::int32_t v;
        std::memcpy(&v, bytes, 4);
        return v;
      }
      case Type::Uint32: {
        std::uint32_t v;
        std::memcpy(&v, bytes, 4);
        return v;
      }
      case Type::Float32: {
        float v;
        std::memcpy(&v, bytes, 4);
        return v;
      }
      case Type::Float64: {
        double v;
        std::memcpy(&v, bytes, 8);
        return v;
      }
    }
    return 0;
  }

 private:
  // Only a view: the string it looks into must outlive the Body.
  std::string_view data_;
  std::size_t at_ = 0;
  bool ascii_;
  bool bigEndian_;
};

// The first match in the order of the properties wins, not in the order of the names. Lists are
// passed over because they leave no single value to look up; -1 means there is none.
int IndexOf(const std::vector<Property>& properties, std::initializer_list<const char*> names) {
  for (std::size_t i = 0; i < properties.size(); ++i)
    for (const char* name : names)
      if (!properties[i].list && properties[i].name == name) return static_cast<int>(i);
  return -1;
}

}  // namespace

bool PlyReader::Read(const std::string& path, Scene& scene, std::string& error,
                     std::string* warning) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = path + ": cannot open the file";
    return false;
  }
  const std::string data{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  try {
    // The header: lines up to end_header.
    std::size_t at = 0;
    // Gives the next line without its ending, LF or CRLF, and moves at past it. After end_header,
    // at is therefore the first byte of the body, which matters for binary data.
    const auto line = [&]() {
      const std::size_t end = data.find('\n', at);
      if (end == std::string::npos) throw std::runtime_error("the header has no end_header");
      std::string text = data.substr(at, end - at);
      if (!text.empty() && text.back() == '\r') text.pop_back();
      at = end + 1;
      return text;
    };
    if (line() != "ply") throw std::runtime_error("not a PLY file (no \"ply\" line first)");
    bool ascii = false, bigEndian = false, formatSeen = false;
    std::vector<Element> elements;
    for (std::string text = line(); text != "end_header"; text = line()) {
      std::istringstream words(text);
      std::string keyword;
      words >> keyword;
      if (keyword == "format") {
        std::string format;
        words >> format;
        ascii = format == "ascii";
        bigEndian = format == "binary_big_endian";
        if (!ascii && !bigEndian && format != "binary_little_endian")
          throw std::runtime_error("format " + format + " is not ascii or binary");
        formatSeen = true;
      } else if (keyword == "element") {
        Element element;
        // A count of -1 wraps to a huge unsigned number on extraction, so the limit turns it away
        // too.
        if (!(words >> element.name >> element.count) || element.count > kMostItems)
          throw std::runtime_error("a malformed element line: " + text);
        elements.push_back(element);
      } else if (keyword == "property") {
        if (elements.empty()) throw std::runtime_error("a property before any element");
        Property property;
        std::string type;
        words >> type;
        if (type == "list") {
          std::string countType, itemType;
          words >> countType >> itemType;
          property.list = true;
          if (!TypeNamed(countType, property.countType) || !TypeNamed(itemType, property.type))
            throw std::runtime_error("a list property of unknown types: " + text);
        } else if (!TypeNamed(type, property.type)) {
          throw std::runtime_error("a property of unknown type: " + text);
        }
        words >> property.name;
        elements.back().properties.push_back(property);
      } else if (keyword != "comment" && keyword != "obj_info" && !keyword.empty()) {
        throw std::runtime_error("an unknown header line: " + text);
      }
    }
    if (!formatSeen) throw std::runtime_error("the header names no format");

    Body body(std::string_view(data).substr(at), ascii, bigEndian);
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    bool normals = false;
    std::size_t leftOut = 0;
    BoundsCentre bounds;
    // Kept in double beside vertices, one for one, until the centre is known.
    std::vector<glm::dvec3> positions;
    for (const Element& element : elements) {
      const std::vector<Property>& props = element.properties;
      const int x = IndexOf(props, {"x"}), y = IndexOf(props, {"y"}), z = IndexOf(props, {"z"});
      const int nx = IndexOf(props, {"nx"}), ny = IndexOf(props, {"ny"}),
                nz = IndexOf(props, {"nz"});
      const int r = IndexOf(props, {"red", "r", "diffuse_red"});
      const int g = IndexOf(props, {"green", "g", "diffuse_green"});
      const int b = IndexOf(props, {"blue", "b", "diffuse_blue"});
      const bool isVertex = element.name == "vertex" && x >= 0 && y >= 0 && z >= 0;
      const bool isFace = element.name == "face";
      // One slot for each property, overwritten by each item; the slot of a list stays unused.
      std::vector<double> values(props.size());
      std::vector<double> list;
      // Items of no property take no bytes: billions of them claimed would only take time.
      const std::uint64_t items = props.empty() ? 0 : element.count;
      // Elements that are neither vertices nor faces are read value by value as well: with lists
      // of varying length there is no other way to find where the next element starts.
      for (std::uint64_t item = 0; item < items; ++item) {
        list.clear();
        int listOf = -1;
        for (std::size_t p = 0; p < props.size(); ++p) {
          if (!props[p].list) {
            values[p] = body.Next(props[p].type);
            continue;
          }
          const double count = body.Next(props[p].countType);
          // A count of floating-point type may be anything, NaN too.
          if (!(count >= 0 && count <= 1e6))
            throw std::runtime_error("a list of " + std::to_string(count) + " items");
          // Other lists of a face are read and dropped, to keep the place in the body.
          const bool indicesHere =
              isFace && (props[p].name == "vertex_indices" || props[p].name == "vertex_index");
          for (int k = 0; k < static_cast<int>(count); ++k) {
            const double value = body.Next(props[p].type);
            if (indicesHere) list.push_back(value);
          }
          if (indicesHere) listOf = static_cast<int>(p);
        }
        if (isVertex) {
          const glm::dvec3 p(values[static_cast<std::size_t>(x)],
                             values[static_cast<std::size_t>(y)],
                             values[static_cast<std::size_t>(z)]);
          bounds.Add(p);
          leftOut += BoundsCentre::Takes(p) ? 0 : 1;
          positions.push_back(p);
          Vertex vertex{};
          // With any of the three missing the normal stays zero, and normals stays false unless
          // another vertex element sets it.
          if (nx >= 0 && ny >= 0 && nz >= 0) {
            normals = true;
            vertex.normal[0] = static_cast<float>(values[static_cast<std::size_t>(nx)]);
            vertex.normal[1] = static_cast<float>(values[static_cast<std::size_t>(ny)]);
            vertex.normal[2] = static_cast<float>(values[static_cast<std::size_t>(nz)]);
          }
          const int channels[3] = {r, g, b};
          for (int c = 0; c < 3; ++c) {
            const int at = channels[c];
            // All three channels or none: red and green without blue still gives the neutral
            // colour. This test also keeps an at of -1 from being used as an index.
            if (r < 0 || g < 0 || b < 0) {
              vertex.colour[c] = kNeutral[c];
            } else {
              // Bytes are 0 to 255; floating-point colours 0 to 1.
              const double v = values[static_cast<std::size_t>(at)];
              const bool floating = props[static_cast<std::size_t>(at)].type == Type::Float32 ||
                                    props[static_cast<std::size_t>(at)].type == Type::Float64;
              // A byte of 51 becomes 0.2; a floating-point 1.5 is clamped to 1.
              vertex.colour[c] = static_cast<float>(std::clamp(floating ? v : v / 255.0, 0.0, 1.0));
            }
          }
          vertices.push_back(vertex);
        } else if (isFace && listOf >= 0) {
          // A polygon as a fan; a face naming a vertex the file lacks is left out below.
          bool valid = list.size() >= 3;
          // Written as a negation so that NaN fails too; the bounds keep the casts below defined.
          // One such index drops the whole polygon, while one merely beyond the vertices drops
          // only the triangles that name it.
          for (const double index : list)
            if (!(index >= 0 && index < static_cast<double>(UINT32_MAX))) valid = false;
          // Corners 4 7 9 2 give triangles 4 7 9 and 4 9 2, both wound as the polygon is.
          for (std::size_t k = 1; valid && k + 1 < list.size(); ++k) {
            indices.push_back(static_cast<std::uint32_t>(list[0]));
            indices.push_back(static_cast<std::uint32_t>(list[k]));
            indices.push_back(static_cast<std::uint32_t>(list[k + 1]));
          }
        }
      }
    }
    // Faces that name a vertex the file lacks go before the normals are worked out.
    std::size_t kept = 0;
    // Checked only now because a file may list its faces before its vertices. Kept triangles close
    // up in place: if the second of three is bad, the third moves from 6..8 to 3..5 and kept ends
    // at 6.
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
      if (indices[t] >= vertices.size() || indices[t + 1] >= vertices.size() ||
          indices[t + 2] >= vertices.size())
        continue;
      std::copy(indices.begin() + static_cast<std::ptrdiff_t>(t),
                indices.begin() + static_cast<std::ptrdiff_t>(t + 3),
                indices.begin() + static_cast<std::ptrdiff_t>(kept));
      kept += 3;
    }
    indices.resize(kept);
    const glm::dvec3 centre = bounds.Centre();
    // Subtracting in double keeps detail far from the origin: floats near 5000000 are 0.5 apart,
    // so 5000000.1 would lose its 0.1 if converted first. A position that cannot be placed keeps
    // its slot, so the indices still fit.
    for (std::size_t v = 0; v < vertices.size(); ++v)
      for (int c = 0; c < 3; ++c)
        vertices[v].position[c] = BoundsCentre::Takes(positions[v])
                                      ? static_cast<float>(positions[v][c] - centre[c])
                                      : BoundsCentre::kLeftOut;
    Scene loaded;
    loaded.SetUp(UpDirection(1, false));
    // Also the case when every face was dropped above: the vertices then show as points.
    if (indices.empty()) {
      for (const Vertex& point : vertices) loaded.AddPoint(point);
    } else {
      // Has to come before AddMesh, which takes both arrays over.
      if (!normals || MeshNormals::AgainstWinding(vertices, indices))
        MeshNormals::Smooth(vertices, indices);
      loaded.AddMesh(std::move(vertices), std::move(indices));
    }
    // The scene turns away points and triangles it cannot place, so it may be empty even though
    // the file had vertices.
    if (loaded.Empty()) {
      error = LeftOutWords::NothingToShow(path, leftOut);
      return false;
    }
    LeftOutWords::Add(warning, path, LeftOutWords::Warning(leftOut));
    scene = std::move(loaded);
    return true;
  } catch (const std::runtime_error& failure) {
    error = path + ": " + failure.what();
    return false;
  } catch (const std::bad_alloc&) {
    error = path + ": too large to read in the memory there is";
    return false;
  }
}

}  // namespace nuvhost::model

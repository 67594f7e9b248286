#include "model/TexturePath.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

namespace nuvhost::model {

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool StartsWithNoCase(const std::string& text, const std::string& start) {
  return text.size() >= start.size() && Lower(text.substr(0, start.size())) == start;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX escapes as the bytes they stand for; other % signs as they are. Nothing for an escaped
// NUL, which no path can hold.
std::optional<std::string> Unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int high = text[i] == '%' && i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
    if (low < 0) {
      out += text[i];
      continue;
    }
    if (high == 0 && low == 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// The path a file: URI names: file:///abs, file://localhost/abs and file:/abs are absolute;
// exporters also write file://relative\path, taken as relative. Percent-escapes decoded.
std::optional<std::string> PathOfUri(const std::string& uri) {
  std::string rest = uri.substr(5);
  if (rest.rfind("//", 0) == 0) {
    rest.erase(0, 2);
    const std::size_t slash = rest.find('/');
    const std::string host = rest.substr(0, slash);
    if (host.empty() || Lower(host) == "localhost")
      rest.erase(0, slash == std::string::npos ? rest.size() : slash);
  }
  std::optional<std::string> path = Unescaped(rest);
  // file:///C:/x names a drive of another system.
  if (path && path->size() >= 3 && (*path)[0] == '/' &&
      std::isalpha(static_cast<unsigned char>((*path)[1])) && (*path)[2] == ':')
    path->erase(0, 1);
  return path;
}

// A path of another system's (C:/..., //server/...), which only its file name can find here.
bool Foreign(const std::string& path) {
  const bool drive =
      path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
  return drive || path.rfind("//", 0) == 0;
}

bool IsFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// `path` under `base` (or from the root when absolute), each part matched regardless of case
// where it is not there as written: the first such entry in name order, so that the answer is
// the same on every run.
std::optional<fs::path> NoCase(const fs::path& base, const fs::path& path) {
  fs::path at = path.is_absolute() ? path.root_path() : base.empty() ? fs::path(".") : base;
  for (const fs::path& part : path.relative_path()) {
    const std::string name = part.string();
    if (name.empty()) continue;
    std::error_code error;
    if (name == "." || name == ".." || fs::exists(at / part, error)) {
      at /= part;
      continue;
    }
    const std::string wanted = Lower(name);
    std::optional<std::string> match;
    for (fs::directory_iterator entry(at, error), end; !error && entry != end;
         entry.increment(error)) {
      const std::string candidate = entry->path().filename().string();
      if (Lower(candidate) == wanted && (!match || candidate < *match)) match = candidate;
    }
    if (!match) return std::nullopt;
    at /= *match;
  }
  return at;
}

}  // namespace

std::optional<fs::path> TexturePath::Find(const std::string& written, const fs::path& modelFolder) {
  if (written.empty()) return std::nullopt;
  // The forms of the name: as written, or the path a URI names; then with its escapes decoded,
  // for files that escape what is no URI.
  std::vector<std::string> forms;
  if (StartsWithNoCase(written, "file:")) {
    if (const auto path = PathOfUri(written)) forms.push_back(*path);
  } else {
    forms.push_back(written);
    const auto unescaped = Unescaped(written);
    if (unescaped && *unescaped != written) forms.push_back(*unescaped);
  }
  const auto under = [&modelFolder](const std::string& path) {
    const fs::path p(path);
    return p.is_absolute() ? p : modelFolder / p;
  };
  const auto slashed = [](std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  };
  for (const std::string& form : forms) {
    if (!form.empty() && !Foreign(form) && IsFile(under(form))) return under(form);
  }
  for (const std::string& form : forms) {
    const std::string turned = slashed(form);
    if (turned != form && !Foreign(turned) && IsFile(under(turned))) return under(turned);
  }
  for (const std::string& form : forms) {
    const std::string turned = slashed(form);
    if (turned.empty() || Foreign(turned)) continue;
    auto found = NoCase(modelFolder, fs::path(turned));
    if (found && IsFile(*found)) return found;
  }
  for (const std::string& form : forms) {
    const std::string turned = slashed(form);
    const std::string name = turned.substr(turned.find_last_of('/') + 1);
    if (name.empty() || name == "." || name == "..") continue;
    if (IsFile(modelFolder / name)) return modelFolder / name;
    auto found = NoCase(modelFolder, fs::path(name));
    if (found && IsFile(*found)) return found;
  }
  return std::nullopt;
}

}  // namespace nuvhost::model

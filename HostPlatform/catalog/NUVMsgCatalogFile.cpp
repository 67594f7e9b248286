/*
 * Reads a message catalogue into a map from key to text. Load tells a missing file from an
 * unreadable one and passes the content to Parse, which cuts it into lines and gives each to
 * ParseLine. A bad line costs only itself: it is reported with its number and the rest is still
 * read.
 */
#include "HostPlatform/catalog/NUVMsgCatalogFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

bool IsKeyChar(char c) {
  // Spelled out instead of using isalnum, so the locale cannot change which keys are valid.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '-';
}

bool IsBlank(char c) {
  // The carriage return counts as a blank, so files with CRLF line ends parse the same.
  return c == ' ' || c == '\t' || c == '\r';
}

struct Line {
  std::string key;
  std::string text;
};

// Parses one line: nothing for a blank or comment line, the entry, or a problem in `problem`.
std::optional<Line> ParseLine(const std::string& line, std::string& problem) {
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < line.size() && IsBlank(line[i])) ++i;
  };
  skipBlanks();
  // No entry and an untouched `problem` tell Parse to pass over the line silently; every other way
  // out without an entry sets `problem`.
  if (i == line.size() || line[i] == '#') return std::nullopt;
  Line entry;
  while (i < line.size() && IsKeyChar(line[i])) entry.key.push_back(line[i++]);
  if (entry.key.empty()) {
    problem = "expected a key";
    return std::nullopt;
  }
  skipBlanks();
  if (i == line.size() || line[i] != '=') {
    problem = "expected '=' after key '" + entry.key + "'";
    return std::nullopt;
  }
  ++i;
  skipBlanks();
  if (i == line.size() || line[i] != '"') {
    problem = "expected a quoted text for key '" + entry.key + "'";
    return std::nullopt;
  }
  ++i;
  bool closed = false;
  // Quotes, '#' and ';' are looked at only outside the text or after a backslash, so a text may
  // hold '#' and ';' as they are.
  while (i < line.size()) {
    const char c = line[i++];
    if (c == '"') {
      closed = true;
      break;
    }
    if (c != '\\') {
      entry.text.push_back(c);
      continue;
    }
    // A backslash that ends the line yields '\0', which falls to the unknown escape case.
    const char escaped = i < line.size() ? line[i++] : '\0';
    switch (escaped) {
      case '"':
      case '\\':
        entry.text.push_back(escaped);
        break;
      case 'n':
        entry.text.push_back('\n');
        break;
      case 't':
        entry.text.push_back('\t');
        break;
      default:
        problem = "unknown escape in the text of key '" + entry.key + "'";
        return std::nullopt;
    }
  }
  if (!closed) {
    problem = "unterminated text for key '" + entry.key + "'";
    return std::nullopt;
  }
  skipBlanks();
  if (i == line.size() || line[i] != ';') {
    problem = "expected ';' after the text of key '" + entry.key + "'";
    return std::nullopt;
  }
  ++i;
  skipBlanks();
  if (i != line.size() && line[i] != '#') {
    problem = "unexpected text after the entry of key '" + entry.key + "'";
    return std::nullopt;
  }
  return entry;
}

}  // namespace

std::optional<NUVMsgCatalogFile> NUVMsgCatalogFile::Load(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    // A missing file is normal, as a lookup tries several languages and directories, so only other
    // errors are reported.
    if (errno != ENOENT && errno != ENOTDIR)
      std::cerr << path << ": cannot read the message catalogue: " << std::strerror(errno) << "\n";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  // Something that exists but is not a regular file, such as a directory, is reported instead of
  // parsed.
  if (!S_ISREG(info.st_mode) || !in) {
    std::cerr << path << ": cannot read the message catalogue\n";
    return std::nullopt;
  }
  std::ostringstream content;
  content << in.rdbuf();
  return Parse(path, content.str());
}

NUVMsgCatalogFile NUVMsgCatalogFile::Parse(const std::string& path, const std::string& content) {
  NUVMsgCatalogFile file;
  std::size_t start = 0;
  // A byte order mark is not part of the first key.
  if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
  // `start` may equal the size, which gives one last empty line that is ignored. For a two-line
  // content of 3 bytes, "a", newline, "b", the starts are 0 and 2, and then 4 ends the loop.
  for (int number = 1; start <= content.size(); ++number) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    const std::string line = content.substr(start, end - start);
    start = end + 1;
    std::string problem;
    auto entry = ParseLine(line, problem);
    if (!problem.empty()) {
      std::cerr << path << ":" << number << ": " << problem << "; line skipped\n";
      continue;
    }
    if (!entry) continue;
    // emplace leaves an existing key alone, which keeps the first text. The key is copied, not
    // moved, because the message below still needs it.
    if (!file.texts_.emplace(entry->key, std::move(entry->text)).second)
      std::cerr << path << ":" << number << ": key '" << entry->key
                << "' already defined; first text kept\n";
  }
  return file;
}

// The pointer leads into this object's map, so it must not outlive the object.
const std::string* NUVMsgCatalogFile::Find(const std::string& key) const {
  const auto found = texts_.find(key);
  return found == texts_.end() ? nullptr : &found->second;
}

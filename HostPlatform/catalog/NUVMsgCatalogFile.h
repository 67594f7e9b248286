#pragma once

#include <map>
#include <optional>
#include <string>

// One catalogue file, parsed. The format, UTF-8, one entry per line:
//
//   # a comment line; blank lines are ignored
//   Key = "text";          # a comment may follow the entry
//
// Keys are letters, digits, '_', '.' and '-'. The text is in double quotes, with the escapes
// \" \\ \n and \t. A line that does not follow the format is reported and skipped; a key that
// appears again is reported and its first text kept.
class NUVMsgCatalogFile {
 public:
  // Reads and parses `path`; nothing when the file does not exist. Problems are reported once,
  // here, on standard error, as "<path>:<line>: <problem>".
  static std::optional<NUVMsgCatalogFile> Load(const std::string& path);
  // Parses `content` as the file `path` (for messages).
  static NUVMsgCatalogFile Parse(const std::string& path, const std::string& content);

  const std::string* Find(const std::string& key) const;
  std::size_t Size() const { return texts_.size(); }

 private:
  std::map<std::string, std::string, std::less<>> texts_;
};

#pragma once

#include <toml++/toml.h>

#include <functional>
#include <string>
#include <string_view>

// The TOML file of one repository, `<directory>/<name>.toml`, with the lock file beside it
// that serialises savers of every process. Problems are reported on stderr, one line each,
// naming the file.
class NUVSettingFile {
 public:
  NUVSettingFile(std::string directory, const std::string& name);

  const std::string& Path() const { return path_; }

  // The content of the file: empty when there is none. A damaged file is set aside under a
  // new name with its bytes kept, reported once, and read as empty.
  toml::table Load() const;

  // Under the lock: reads the file again, lets `merge` put this process's changes over it,
  // and replaces the file atomically and durably. On success `saved` is what the file now
  // holds. On failure the file is as it was and false is answered.
  bool Save(const std::function<void(toml::table&)>& merge, toml::table& saved) const;

  // Parses `text`; on failure `error` is "path:line:column: message".
  static bool Parse(std::string_view text, const std::string& path, toml::table& table,
                    std::string& error);

 private:
  enum class ReadResult { Absent, Read, Failed };
  ReadResult ReadBytes(std::string& bytes, unsigned& mode) const;
  // Moves a damaged file out of the way without replacing an earlier damaged copy.
  bool SetAside(const std::string& error) const;
  // Writes `bytes` to a temporary file beside the file, syncs it and renames it over the
  // file; `faults` lets the fault switch fail the steps.
  bool Replace(const std::string& bytes, unsigned mode, bool faults) const;
  bool SyncDirectory(bool faults) const;
  void Report(const std::string& message) const;

  std::string directory_;
  std::string path_;
};

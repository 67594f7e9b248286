#pragma once

#include <toml++/toml.h>

#include <cstdint>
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
  // new name with its bytes kept and reported once; what it held before its damage (Salvage)
  // is kept, and written back as the file.
  toml::table Load() const;

  // Under the lock: reads the file again, lets `merge` put this process's changes over it,
  // and replaces the file atomically and durably. On success `saved` is what the file now
  // holds. On failure the file is as it was and false is answered.
  bool Save(const std::function<void(toml::table&)>& merge, toml::table& saved) const;

  // Parses `text`; on failure `error` is "path:line:column: message". Beyond the TOML syntax,
  // a file is damaged when its tables and arrays nest deeper than kMaxNesting levels. A last
  // line without its line end is sound, as many editors save it: saves never tear a file (they
  // write a temporary file and rename it), so an unended line is no sign of damage.
  static bool Parse(std::string_view text, const std::string& path, toml::table& table,
                    std::string& error);
  // What a damaged `text` still holds: the keys of the longest run of whole lines at its start
  // that parses, multi-line values included, sought back from the line at fault.
  static toml::table Salvage(std::string_view text, const std::string& path);

  // The bytes a save writes for `table`: TOML that parses back to the same content, ending
  // with a line end.
  static std::string Format(const toml::table& table);

  static constexpr unsigned kMaxNesting = 256;

 private:
  enum class ReadResult { Absent, Read, Failed };
  // Parse, answering also the line at fault (0 when `text` parsed).
  static bool Parse(std::string_view text, const std::string& path, toml::table& table,
                    std::string& error, uint32_t& faultLine);
  ReadResult ReadBytes(std::string& bytes, unsigned& mode) const;
  // Moves a damaged file out of the way without replacing an earlier damaged copy, and reports
  // `error` with how many keys were kept.
  bool SetAside(const std::string& error, size_t keysKept) const;
  // Writes `bytes` to a temporary file beside the file, syncs it and renames it over the
  // file; `faults` lets the fault switch fail the steps.
  bool Replace(const std::string& bytes, unsigned mode, bool faults) const;
  bool SyncDirectory(bool faults) const;
  void Report(const std::string& message) const;

  std::string directory_;
  std::string path_;
};

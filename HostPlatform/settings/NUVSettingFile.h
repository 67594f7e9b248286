#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "HostPlatform/settings/NUVSettingStore.h"

// The TOML file of one repository, `<directory>/<name>.toml`, with the lock file beside it
// that serialises the savers of every process. When the file is a symbolic link, the link's
// target is the file: it is replaced, the temporary, lock and damaged copies are beside it, and
// the link stays. Problems are told to NUVSettingStore's reports, one line each, naming the file.
class NUVSettingFile {
 public:
  NUVSettingFile(std::string directory, const std::string& name);

  const std::string& Path() const { return path_; }

  // The content of the file: empty when there is none or it cannot be read (a failure report).
  // A damaged file (one that does not parse or is larger than kMaxBytes) is recovered under the
  // lock: its bytes are kept under a new name, what it held before its damage (Salvage) is
  // renamed over it, and the damage is reported once. The file never disappears meanwhile.
  toml::table Load() const;

  // Under the lock: reads the file again, lets `merge` put this process's changes over it,
  // and replaces the file atomically and durably. On success `saved` is what the file now
  // holds. On failure the file is as it was, the failure is reported and is also `error`.
  bool Save(const std::function<void(toml::table&)>& merge, toml::table& saved,
            std::string& error) const;

  // The value of `key` that was read does not fit what it was read as: under the lock, when the
  // file still holds a value there that `misfit` describes (an empty answer: it fits), the file
  // is set aside as damaged and written back without the key, and the damage is reported.
  void SetAsideValue(const std::string& key,
                     const std::function<std::string(const toml::node&)>& misfit) const;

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
  // A larger file is damage: it is set aside whole without being read.
  static constexpr size_t kMaxBytes = size_t{1} << 20;

 private:
  // Parse, answering also the line at fault (0 when `text` parsed).
  static bool Parse(std::string_view text, const std::string& path, toml::table& table,
                    std::string& error, uint32_t& faultLine);
  static void Tell(NUVSettingStore::Report::Kind kind, const std::string& message);
  // Why no settings can be read or saved in the directory, or "".
  std::string DirectoryFault() const;
  // Under the lock: keeps the bytes of the damaged `target` under a new name and renames `kept`
  // over it; reports the damage, or the failure that left the file as it was.
  bool Recover(const std::string& target, unsigned mode, const std::string& error,
               const toml::table& kept, const std::string& keptNote) const;

  std::string directory_;
  std::string path_;
};

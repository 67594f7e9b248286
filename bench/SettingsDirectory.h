#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "HostPlatform/testing/NUVTestSettings.h"

// A settings directory of the benchmark's own, so that no user setting is read or written;
// removed with everything in it at the end.
class SettingsDirectory {
 public:
  // The directory is made in the temporary directory, its name starting with `prefix`.
  explicit SettingsDirectory(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
    if (mkdtemp(pattern.data())) path_ = pattern;
    nuvtest::ForgetRepositories();
    nuvtest::SetSettingsDirectory(path_);
  }
  ~SettingsDirectory() {
    nuvtest::ForgetRepositories();
    nuvtest::SetSettingsDirectory("");
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  SettingsDirectory(const SettingsDirectory&) = delete;
  SettingsDirectory& operator=(const SettingsDirectory&) = delete;

 private:
  std::string path_;
};

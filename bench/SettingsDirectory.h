#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "HostPlatform/testing/NUVTestSettings.h"
#include "TempDir.h"

// A settings directory of the benchmark's own, so that no user setting is read or written;
// removed with everything in it at the end.
class SettingsDirectory {
 public:
  // The directory is made in the temporary directory, its name starting with `prefix`; a
  // benchmark that cannot have one does not run, rather than touch the user's settings.
  explicit SettingsDirectory(const std::string& prefix) {
    if (!dir_.Make(prefix)) {
      std::fprintf(stderr, "%s\n", dir_.Error().c_str());
      std::exit(1);
    }
    nuvtest::ForgetRepositories();
    nuvtest::SetSettingsDirectory(dir_.Path());
  }
  ~SettingsDirectory() {
    nuvtest::ForgetRepositories();
    nuvtest::SetSettingsDirectory("");
  }
  SettingsDirectory(const SettingsDirectory&) = delete;
  SettingsDirectory& operator=(const SettingsDirectory&) = delete;

 private:
  nuvtestsupport::TempDir dir_;
};

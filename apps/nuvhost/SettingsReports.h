#pragma once

#include <vector>

#include "HostPlatform/settings/NUVSettingStore.h"

namespace nuvhost {

// What the settings service reports during a run (damaged files set aside, loads and saves that
// failed), told once the run is over so that no report breaks into the terminal's view: one
// line each on standard error, "nuvhost: <message>", the same message once.
class SettingsReports {
 public:
  // Observes the reports from now on.
  SettingsReports();
  ~SettingsReports();
  SettingsReports(const SettingsReports&) = delete;
  SettingsReports& operator=(const SettingsReports&) = delete;

  // Prints the reports so far and forgets them; answers whether one was a failure, which makes
  // a run that otherwise succeeded a failed one: its settings are not those of the files.
  bool Print();

 private:
  std::vector<NUVSettingStore::Report> reports_;
};

}  // namespace nuvhost

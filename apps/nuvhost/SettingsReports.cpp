#include "SettingsReports.h"

#include <cstdio>
#include <set>
#include <string>

#include "core/ErrorWords.h"

namespace nuvhost {

SettingsReports::SettingsReports() {
  NUVSettingStore::SetReportObserver(
      [this](const NUVSettingStore::Report& report) { reports_.push_back(report); });
}

SettingsReports::~SettingsReports() {
  NUVSettingStore::SetReportObserver({});
}

bool SettingsReports::Print() {
  std::fflush(stdout);
  bool failed = false;
  std::set<std::string> told;
  for (const NUVSettingStore::Report& report : reports_) {
    failed = failed || report.kind == NUVSettingStore::Report::Kind::Failure;
    // A folder in the file's place fails its load and its save alike: one line says it.
    if (told.insert(report.message).second)
      std::fprintf(stderr, "nuvhost: %s\n", ErrorWords::Printable(report.message).c_str());
  }
  reports_.clear();
  return failed;
}

}  // namespace nuvhost

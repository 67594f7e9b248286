/*
 * Forwards each call to the setting store or its fault switches and keeps no state here, so a
 * setting can outlast the test that made it.
 */
#include "HostPlatform/testing/NUVTestSettings.h"

#include "HostPlatform/settings/NUVSettingStore.h"

namespace nuvtest {

void SetSettingsDirectory(const std::string& directory) {
  NUVSettingStore::SetDirectory(directory);
}

void ForgetRepositories() {
  NUVSettingStore::Forget();
}

void SetSaveFault(SaveStep step, SaveFaultMode mode) {
  NUVSettingFault::Set(step, mode);
}

void SetLockWait(std::chrono::milliseconds wait) {
  NUVSettingFault::SetLockWait(wait);
}

}  // namespace nuvtest

/*
 * Holds a single armed step and mode plus the lock wait; Set replaces the earlier fault, so two
 * different steps cannot be armed together.
 */
#include "HostPlatform/testing/NUVSettingFault.h"

namespace {
NUVSettingFault::Step faultStep = NUVSettingFault::Step::Lock;
NUVSettingFault::Mode faultMode = NUVSettingFault::Mode::Off;
std::chrono::milliseconds lockWait = NUVSettingFault::kLockWait;
}  // namespace

void NUVSettingFault::Set(Step step, Mode mode) {
  faultStep = step;
  faultMode = mode;
}

bool NUVSettingFault::Trip(Step step) {
  if (faultMode == Mode::Off || step != faultStep) return false;
  // After Set(Write, Once), Trip(Lock) leaves the fault armed and the first Trip(Write) spends it.
  if (faultMode == Mode::Once) faultMode = Mode::Off;
  return true;
}

std::chrono::milliseconds NUVSettingFault::LockWait() {
  return lockWait;
}

void NUVSettingFault::SetLockWait(std::chrono::milliseconds wait) {
  lockWait = wait;
}

#pragma once

#include <chrono>

#include "HostPlatform/testing/NUVTestHook.h"

// Fault switch of the settings save: tests run as root, where permissions cannot make a step
// fail, so each step of a save asks this switch first. The switch is the test library's; the
// platform asks Trip and LockWait only where a program holds them.
class NUVSettingFault {
 public:
  // The steps of a save, in the order they run.
  enum class Step { Lock, OpenTemp, Write, Sync, Rename, SyncDir };
  // Off: nothing fails. Once: the next time `step` runs it fails, then the switch is off.
  // Always: `step` fails every time until the switch is set again.
  enum class Mode { Off, Once, Always };

  // How long a load or a save waits for a lock that another process holds, unless a test that
  // holds the lock itself makes it shorter.
  static constexpr std::chrono::milliseconds kLockWait{5000};

  static void Set(Step step, Mode mode);
  // Whether `step` must fail now; consumes a Once fault.
  NUV_TEST_HOOK static bool Trip(Step step);

  NUV_TEST_HOOK static std::chrono::milliseconds LockWait();
  static void SetLockWait(std::chrono::milliseconds wait);

  // What the platform asks: no fault and the usual wait in a program without the switch.
  static bool Fails(Step step) { return &NUVSettingFault::Trip != nullptr && Trip(step); }
  static std::chrono::milliseconds CurrentLockWait() {
    return &NUVSettingFault::LockWait != nullptr ? LockWait() : kLockWait;
  }
};

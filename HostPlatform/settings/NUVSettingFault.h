#pragma once

#include <chrono>

// Fault switch of the settings save: tests run as root, where permissions cannot make a step
// fail, so each step of a save asks this switch first.
class NUVSettingFault {
 public:
  // The steps of a save, in the order they run.
  enum class Step { Lock, OpenTemp, Write, Sync, Rename, SyncDir };
  // Off: nothing fails. Once: the next time `step` runs it fails, then the switch is off.
  // Always: `step` fails every time until the switch is set again.
  enum class Mode { Off, Once, Always };

  static void Set(Step step, Mode mode);
  // Whether `step` must fail now; consumes a Once fault.
  static bool Trip(Step step);

  // How long a load or a save waits for a lock that another process holds, 5 s unless a test
  // that holds the lock itself makes it shorter.
  static std::chrono::milliseconds LockWait();
  static void SetLockWait(std::chrono::milliseconds wait);
};

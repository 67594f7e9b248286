#pragma once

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
};

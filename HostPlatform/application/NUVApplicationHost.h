#pragma once

#include <cstdint>
#include <functional>

#include "NUVApplication.h"

// The host application's side of the event loop: which clock runs, letting time pass, idle work.
// Everything runs on one thread.
class NUV_HOST_API NUVApplicationHost {
 public:
  enum class Clock { Virtual, Real };

  // Switches to `clock` with the time at 0 and drops every pending time-out and idle task.
  static void Reset(Clock clock = Clock::Virtual);
  static Clock GetClock();

  // Milliseconds on the present clock since the last Reset. The clock runs from 0 to kEnd, the
  // largest time a signed 64-bit count (a session log line's "t") holds; it never goes back.
  static constexpr uint64_t kEnd = INT64_MAX;
  static uint64_t Now();

  // Whether NUVApplication::MainApplication() answers the application or null.
  static void SetPresent(bool present);
  static bool IsPresent();

  // Virtual clock: lets `ms` pass, firing every time-out due by then in due order (ties in
  // arming order), with the clock set to each one's due time before its call. Real clock: runs
  // the loop for `ms`, sleeping until the next due time-out instead of spinning. Answers false,
  // letting no time pass, when `ms` would take the clock past kEnd.
  static bool Advance(uint64_t ms);
  // Whether `ms` can pass from now without taking the clock past kEnd.
  static bool CanAdvance(uint64_t ms);

  // Real clock: runs the loop until `done()` answers true or `maxMs` pass. Virtual clock: the
  // same, letting time pass one due time-out at a time. Returns whether `done()` held. A limit
  // past kEnd stops at kEnd.
  static bool RunUntil(const std::function<bool()>& done, uint64_t maxMs);

  // Fires every time-out due at the present time (for hosts that run their own loop, waiting
  // on input until NextDue). Answers how many fired.
  static int FireDueTimeOuts();

  // Idle work runs after each call-back and after each host command (RunIdle).
  static void PostIdle(std::function<void()> task);
  static void RunIdle();

  // Number of pending time-outs, and whether (delay, command) has one.
  static int PendingTimeOuts();
  static bool HasTimeOut(int delayMs, const NUVCommand* command);
  // Due time of the next pending time-out, or UINT64_MAX.
  static uint64_t NextDue();

  // Whether elapsed-time measurements can be read (NUVGetTimes fails when not).
  static void SetTimesReadable(bool readable);
  // Number of live measurements.
  static int LiveMeasurements();
};

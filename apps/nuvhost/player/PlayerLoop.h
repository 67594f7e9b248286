#pragma once

#include <poll.h>

#include <cstdint>
#include <span>

namespace nuvhost {

// The event loop of `play`: it waits on the host's input (the keyboard, the signal pipe) until
// the next time-out of the application is due, then fires what is due. On the virtual clock
// (tests) it looks at the input without waiting and lets the clock move on to that time instead.
class PlayerLoop {
 public:
  static constexpr std::uint64_t kNoDeadline = UINT64_MAX;

  // Waits until the next time-out is due, the clock reaches deadlineMs, or one of `fds` is
  // readable (their revents say which), at most a second; then fires every time-out due and
  // runs the idle work.
  static void Step(std::span<pollfd> fds, std::uint64_t deadlineMs = kNoDeadline);

  // How long to wait from nowMs until the earlier of dueMs and deadlineMs, at most a second.
  static int TimeoutMs(std::uint64_t nowMs, std::uint64_t dueMs, std::uint64_t deadlineMs);
};

}  // namespace nuvhost

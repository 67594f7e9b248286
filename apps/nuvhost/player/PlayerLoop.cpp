#include "player/PlayerLoop.h"

#include <algorithm>

#include "HostPlatform/application/NUVApplicationHost.h"

namespace nuvhost {

namespace {

// Nothing due is still looked at now and then, so that no lost wake-up can stall the player.
const int kLongestWaitMs = 1000;

}  // namespace

int PlayerLoop::TimeoutMs(std::uint64_t nowMs, std::uint64_t dueMs, std::uint64_t deadlineMs) {
  const std::uint64_t until = std::min(dueMs, deadlineMs);
  if (until <= nowMs) return 0;
  return static_cast<int>(std::min<std::uint64_t>(until - nowMs, kLongestWaitMs));
}

void PlayerLoop::Step(std::span<pollfd> fds, std::uint64_t deadlineMs) {
  for (pollfd& fd : fds) fd.revents = 0;
  const std::uint64_t now = NUVApplicationHost::Now();
  const int timeout = TimeoutMs(now, NUVApplicationHost::NextDue(), deadlineMs);
  if (NUVApplicationHost::GetClock() == NUVApplicationHost::Clock::Virtual) {
    ::poll(fds.data(), static_cast<nfds_t>(fds.size()), 0);
    // Advance fires what falls due and runs the idle work after each call-back.
    NUVApplicationHost::Advance(static_cast<std::uint64_t>(timeout));
    NUVApplicationHost::RunIdle();
    return;
  }
  // A signal ends the wait early (EINTR); the signal pipe says which one came.
  ::poll(fds.data(), static_cast<nfds_t>(fds.size()), timeout);
  NUVApplicationHost::FireDueTimeOuts();
  NUVApplicationHost::RunIdle();
}

}  // namespace nuvhost

#pragma once

#include <cstdint>

#include "HostPlatform/application/NUVApplicationHost.h"

// Controls for tests and benchmarks: a fresh platform state, the virtual clock, fault switches.
namespace nuvtest {

// Virtual clock at 0, no time-outs, application present, measurements readable, allocator
// working.
void ResetPlatform();

inline void Advance(uint64_t ms) {
  NUVApplicationHost::Advance(ms);
}
inline uint64_t Now() {
  return NUVApplicationHost::Now();
}
inline void SetApplicationPresent(bool present) {
  NUVApplicationHost::SetPresent(present);
}
inline void SetTimesReadable(bool readable) {
  NUVApplicationHost::SetTimesReadable(readable);
}

// The next `count` allocations of NUVBaseUnknown's class allocator answer null.
void FailNextAllocations(int count);

}  // namespace nuvtest

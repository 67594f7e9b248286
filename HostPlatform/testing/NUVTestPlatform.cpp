/*
 * Puts the shared host state and the allocator back to a known start and forwards the allocation
 * fault.
 */
#include "HostPlatform/testing/NUVTestPlatform.h"

#include "HostPlatform/runtime/NUVAllocator.h"

namespace nuvtest {

void ResetPlatform() {
  NUVApplicationHost::Reset(NUVApplicationHost::Clock::Virtual);
  NUVApplicationHost::SetPresent(true);
  NUVApplicationHost::SetTimesReadable(true);
  // Zero clears failures requested earlier but not used up.
  nuvruntime::FailNextAllocations(0);
}

void FailNextAllocations(int count) {
  nuvruntime::FailNextAllocations(count);
}

}  // namespace nuvtest

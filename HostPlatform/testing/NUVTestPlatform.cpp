/*
 * Brings the application host and the allocator's fault switch to a known state for tests.
 */
#include "HostPlatform/testing/NUVTestPlatform.h"

#include "HostPlatform/testing/NUVAllocationFault.h"

namespace nuvtest {

void ResetPlatform() {
  NUVApplicationHost::Reset(NUVApplicationHost::Clock::Virtual);
  NUVApplicationHost::SetPresent(true);
  NUVApplicationHost::SetTimesReadable(true);
  // Zero cancels failures that an earlier test left unspent.
  NUVAllocationFault::FailNext(0);
}

void FailNextAllocations(int count) {
  NUVAllocationFault::FailNext(count);
}

}  // namespace nuvtest

/*
 * Holds one process-wide count of pending failures: FailNext replaces it, and each successful Trip
 * spends one.
 */
#include "HostPlatform/testing/NUVAllocationFault.h"

namespace {
int failingAllocations = 0;
}

void NUVAllocationFault::FailNext(int count) {
  failingAllocations = count < 0 ? 0 : count;
}

bool NUVAllocationFault::Trip() {
  if (failingAllocations <= 0) return false;
  --failingAllocations;
  return true;
}

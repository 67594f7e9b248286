#pragma once

#include "HostPlatform/testing/NUVTestHook.h"

// Fault switch of NUVBaseUnknown's class allocator, which asks Trip before each allocation
// where a program holds the switch (the test library's).
class NUVAllocationFault {
 public:
  // The next `count` allocations answer null (none for a count of 0 or less).
  static void FailNext(int count);
  // Whether this allocation must answer null; consumes one of the failures set.
  NUV_TEST_HOOK static bool Trip();

  static bool Fails() { return &NUVAllocationFault::Trip != nullptr && Trip(); }
};

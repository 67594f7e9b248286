#pragma once

#include "HostPlatform/testing/NUVTestHook.h"

// Counts the meta class requests (fct_RetrieveMetaObject) of the process, for tests that check
// that meta classes are made once and then cached. The platform reports each request where a
// program holds the counter (the test library's).
class NUVMetaClassCalls {
 public:
  NUV_TEST_HOOK static void Retrieved();
  // Requests so far.
  static long Retrieves();

  static void Report() {
    if (&NUVMetaClassCalls::Retrieved != nullptr) Retrieved();
  }
};

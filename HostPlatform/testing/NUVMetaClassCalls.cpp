/*
 * Keeps one process-wide tally without a reset, so compare readings taken before and after.
 */
#include "HostPlatform/testing/NUVMetaClassCalls.h"

namespace {
long retrieves = 0;
}

void NUVMetaClassCalls::Retrieved() {
  ++retrieves;
}

long NUVMetaClassCalls::Retrieves() {
  return retrieves;
}

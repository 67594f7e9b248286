#pragma once

// Fault switch of NUVBaseUnknown's class allocator, for tests.
namespace nuvruntime {
void FailNextAllocations(int count);
}

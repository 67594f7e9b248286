#pragma once

// NUV_LEAK_CHECKED is defined in builds whose leak checker runs (address or leak sanitizer),
// where the GL's own allocations at context creation are left out of its report by
// __lsan::ScopedDisabler.
#if defined(__SANITIZE_ADDRESS__)
#define NUV_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define NUV_LEAK_CHECKED 1
#endif
#endif
#ifdef NUV_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

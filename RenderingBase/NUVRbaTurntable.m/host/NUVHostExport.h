#pragma once

// Every host service is exported from the platform library with default visibility, so that
// modules built with hidden symbols still reach it; the library itself is built with hidden
// symbols, so that nothing else is exported.
#define NUV_HOST_API __attribute__((visibility("default")))
// What an exported class holds that the library keeps to itself (its nested Impl), which would
// otherwise be exported with the class.
#define NUV_HOST_LOCAL __attribute__((visibility("hidden")))

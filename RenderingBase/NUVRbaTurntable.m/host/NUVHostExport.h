#pragma once

// Every host service is exported from the platform library with default visibility, so that
// modules built with hidden symbols still reach it.
#define NUV_HOST_API __attribute__((visibility("default")))

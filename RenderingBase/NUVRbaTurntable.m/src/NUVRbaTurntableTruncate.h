#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Truncation toward zero of a float to an integer, saturated: a value no int32_t holds gives
// the nearest bound rather than undefined behaviour, and NaN gives 0.
inline int32_t NUVRbaTurntableTruncate(float value) {
  // 2^31, exact as a float: the first value above INT32_MAX.
  constexpr float kLimit = 2147483648.0f;
  if (value >= kLimit) return std::numeric_limits<int32_t>::max();
  if (value <= -kLimit) return std::numeric_limits<int32_t>::min();
  if (std::isnan(value)) return 0;
  return static_cast<int32_t>(value);
}

#pragma once

#include <cstdint>
#include <cstring>

// The bits of a float and back, as std::bit_cast gives them (which the web's C++ library lacks).
namespace nuvtest {

inline std::uint32_t BitsOf(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline float FloatOfBits(std::uint32_t bits) {
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace nuvtest

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace nuvhost {

// Numbers written as words of the command line or of a script: the whole word must be the
// number. Answers nothing otherwise.
class NumberWords {
 public:
  // A finite decimal number ("10", "-0.5", "1e3") that fits a 32-bit float.
  static std::optional<float> ParseFloat(std::string_view word);
  // A decimal integer that fits 32 bits.
  static std::optional<int> ParseInt(std::string_view word);
  // A decimal count of milliseconds, 0 or more.
  static std::optional<uint64_t> ParseMilliseconds(std::string_view word);
};

}  // namespace nuvhost

#pragma once

#include <charconv>

// Shortest round-trip decimal text of floating-point numbers, and its reading, as
// std::to_chars and std::from_chars (general format) do: every build uses these, the web's
// among them, whose C++ library lacks the floating-point overloads. Depends on nothing of the
// platform, so that the model readers take it too.
class NUVNumberChars {
 public:
  // The fewest significant digits that read back to value exactly (the nearest such, when
  // several), written plain or with an exponent, whichever is shorter (plain on a tie); "inf",
  // "-inf", "nan", "-nan" for the others. errc::value_too_large when it does not fit.
  static std::to_chars_result ToChars(char* first, char* last, float value);
  static std::to_chars_result ToChars(char* first, char* last, double value);

  // Reads [-]digits[.digits][e[+-]digits], or inf, infinity, nan, nan(chars), in any case, from
  // first on: no leading space or plus sign. errc::invalid_argument when nothing matches;
  // errc::result_out_of_range, value unchanged, when the number overflows or underflows to 0.
  static std::from_chars_result FromChars(const char* first, const char* last, float& value);
  static std::from_chars_result FromChars(const char* first, const char* last, double& value);
};

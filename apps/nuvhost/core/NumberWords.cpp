/*
 * Turns a word into a number, or into nothing when any part of it does not fit. Each public parser
 * applies its own limits and hands the word to ParseWhole, which picks the conversion by type and
 * insists that it used every character.
 */
#include "core/NumberWords.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <type_traits>

#include "HostPlatform/numbers/NUVNumberChars.h"

namespace nuvhost {

namespace {

// from_chars takes no leading '+'; people write one.
std::string_view WithoutPlus(std::string_view word) {
  // "+5" becomes "5", but "+-5" keeps its plus and is refused rather than read as -5. A lone "+"
  // is left to fail as well.
  if (word.size() > 1 && word[0] == '+' && word[1] != '-') word.remove_prefix(1);
  return word;
}

template <class T>
std::optional<T> ParseWhole(std::string_view word) {
  word = WithoutPlus(word);
  if (word.empty()) return std::nullopt;
  T value{};
  const char* end = word.data() + word.size();
  std::from_chars_result result;
  if constexpr (std::is_floating_point_v<T>)
    result = NUVNumberChars::FromChars(word.data(), end, value);
  else
    result = std::from_chars(word.data(), end, value);
  // "12ms" converts to 12 but stops at the "m", short of end, so it is refused; a whole number too
  // large for T is reported through ec.
  if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<float> NumberWords::ParseFloat(std::string_view word) {
  // Only plain decimal forms: from_chars would also read "inf", "nan" and hexadecimal digits.
  for (const char c : word)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return std::nullopt;
  const auto value = ParseWhole<float>(word);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

std::optional<int> NumberWords::ParseInt(std::string_view word) {
  return ParseWhole<int>(word);
}

std::optional<uint64_t> NumberWords::ParseMilliseconds(std::string_view word) {
  if (!word.empty() && word[0] == '-') return std::nullopt;
  return ParseWhole<uint64_t>(word);
}

}  // namespace nuvhost

#include "HostPlatform/numbers/NUVNumberChars.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

namespace {

// The few things the two types differ in.
template <class T>
struct Kind;
template <>
struct Kind<float> {
  static constexpr int kMaxDigits = 9;  // enough for any float to read back exactly
  static float Parse(const char* text) { return std::strtof(text, nullptr); }
};
template <>
struct Kind<double> {
  static constexpr int kMaxDigits = 17;
  static double Parse(const char* text) { return std::strtod(text, nullptr); }
};

template <class T>
bool SameBits(T a, T b) {
  using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
  Bits x = 0, y = 0;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

// d.ddd x 10^exponent, without trailing zeros.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

std::string ScientificText(const std::string& digits, int exponent) {
  std::string text(1, digits[0]);
  if (digits.size() > 1) text += "." + digits.substr(1);
  char power[16];
  std::snprintf(power, sizeof power, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return text + power;
}

// Digits of one more or one less in the last place, carrying or borrowing; false when the digits
// would not stay a number of that many places (the carry makes a new leading digit instead).
Decimal Neighbour(const Decimal& decimal, int step) {
  Decimal next = decimal;
  std::string& d = next.digits;
  int i = static_cast<int>(d.size()) - 1;
  if (step > 0) {
    while (i >= 0 && d[static_cast<size_t>(i)] == '9') d[static_cast<size_t>(i--)] = '0';
    if (i < 0) {
      d.insert(d.begin(), '1');
      d.pop_back();
      ++next.exponent;
    } else {
      ++d[static_cast<size_t>(i)];
    }
  } else {
    while (i >= 0 && d[static_cast<size_t>(i)] == '0') d[static_cast<size_t>(i--)] = '9';
    if (i >= 0) --d[static_cast<size_t>(i)];
    if (d[0] == '0') {
      d.erase(d.begin());
      if (d.empty()) d = "0";
      --next.exponent;
    }
  }
  return next;
}

// The shortest digits that read back to value (finite, above zero); of those, the nearest. The
// nearest decimal of n digits is printf's rounding: when it does not read back, the only one of
// n digits that may is its neighbour on the other side of value.
template <class T>
Decimal Shortest(T value) {
  char text[64];
  Decimal found;
  for (int places = 1; places <= Kind<T>::kMaxDigits; ++places) {
    std::snprintf(text, sizeof text, "%.*e", places - 1, static_cast<double>(value));
    Decimal nearest;
    const char* p = text;
    for (; *p != 'e'; ++p)
      if (*p != '.') nearest.digits.push_back(*p);
    nearest.exponent = std::atoi(p + 1);
    for (const Decimal& candidate : {nearest, Neighbour(nearest, -1), Neighbour(nearest, +1)}) {
      const std::string written = ScientificText(candidate.digits, candidate.exponent);
      if (SameBits(Kind<T>::Parse(written.c_str()), value)) {
        found = candidate;
        while (found.digits.size() > 1 && found.digits.back() == '0') found.digits.pop_back();
        return found;
      }
    }
  }
  // Not reached: kMaxDigits places always read back.
  std::snprintf(text, sizeof text, "%.*e", Kind<T>::kMaxDigits - 1, static_cast<double>(value));
  found.digits.clear();
  const char* p = text;
  for (; *p != 'e'; ++p)
    if (*p != '.') found.digits.push_back(*p);
  found.exponent = std::atoi(p + 1);
  return found;
}

std::string PlainText(const std::string& digits, int exponent) {
  const int count = static_cast<int>(digits.size());
  // Digits before the point: exponent + 1 (none or fewer than none below 1).
  const int whole = exponent + 1;
  if (whole <= 0) return "0." + std::string(static_cast<size_t>(-whole), '0') + digits;
  const int zeros = whole - count;
  if (zeros >= 0) return digits + std::string(static_cast<size_t>(zeros), '0');
  const auto point = static_cast<size_t>(whole);
  return digits.substr(0, point) + "." + digits.substr(point);
}

std::to_chars_result Put(char* first, char* last, const std::string& text) {
  if (last - first < static_cast<std::ptrdiff_t>(text.size()))
    return {last, std::errc::value_too_large};
  std::copy(text.begin(), text.end(), first);
  return {first + text.size(), std::errc()};
}

template <class T>
std::to_chars_result Format(char* first, char* last, T value) {
  const std::string sign = std::signbit(value) ? "-" : "";
  if (std::isnan(value)) return Put(first, last, sign + "nan");
  if (std::isinf(value)) return Put(first, last, sign + "inf");
  if (value == 0) return Put(first, last, sign + "0");
  const Decimal decimal = Shortest(std::fabs(value));
  const std::string plain = PlainText(decimal.digits, decimal.exponent);
  const std::string scientific = ScientificText(decimal.digits, decimal.exponent);
  if (scientific.size() < plain.size()) return Put(first, last, sign + scientific);
  // A whole number written plain has all its digits, beyond the shortest: its exact value.
  if (decimal.exponent + 1 > static_cast<int>(decimal.digits.size())) {
    char exact[400];
    std::snprintf(exact, sizeof exact, "%.0f", static_cast<double>(std::fabs(value)));
    return Put(first, last, sign + exact);
  }
  return Put(first, last, sign + plain);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool StartsWithWord(const char* p, const char* last, const char* word) {
  for (; *word != '\0'; ++p, ++word)
    if (p == last || (*p | 0x20) != *word) return false;
  return true;
}

template <class T>
std::from_chars_result Read(const char* first, const char* last, T& value) {
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  // The words first.
  if (StartsWithWord(p, last, "inf")) {
    p += StartsWithWord(p, last, "infinity") ? 8 : 3;
    value = negative ? -HUGE_VAL : HUGE_VAL;
    return {p, std::errc()};
  }
  if (StartsWithWord(p, last, "nan")) {
    p += 3;
    // nan(n-char-sequence): letters, digits and underscores up to the closing parenthesis.
    if (p != last && *p == '(') {
      const char* q = p + 1;
      while (q != last && (IsDigit(*q) || *q == '_' || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z')))
        ++q;
      if (q != last && *q == ')') p = q + 1;
    }
    value = negative ? -std::numeric_limits<T>::quiet_NaN() : std::numeric_limits<T>::quiet_NaN();
    return {p, std::errc()};
  }
  const char* start = p;
  bool nonZero = false;
  while (p != last && IsDigit(*p)) nonZero |= *p++ != '0';
  const char* integerEnd = p;
  if (p != last && *p == '.') {
    ++p;
    while (p != last && IsDigit(*p)) nonZero |= *p++ != '0';
  }
  // A lone point is no number.
  if (integerEnd == start && p - start <= 1) return {first, std::errc::invalid_argument};
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q != last && (*q == '+' || *q == '-')) ++q;
    if (q != last && IsDigit(*q)) {
      while (q != last && IsDigit(*q)) ++q;
      p = q;
    }
  }
  const std::string text(first, p);
  const T read = Kind<T>::Parse(text.c_str());
  if (std::isinf(read) || (read == 0 && nonZero)) return {p, std::errc::result_out_of_range};
  value = read;
  return {p, std::errc()};
}

}  // namespace

std::to_chars_result NUVNumberChars::ToChars(char* first, char* last, float value) {
  return Format(first, last, value);
}

std::to_chars_result NUVNumberChars::ToChars(char* first, char* last, double value) {
  return Format(first, last, value);
}

std::from_chars_result NUVNumberChars::FromChars(const char* first, const char* last,
                                                 float& value) {
  return Read(first, last, value);
}

std::from_chars_result NUVNumberChars::FromChars(const char* first, const char* last,
                                                 double& value) {
  return Read(first, last, value);
}

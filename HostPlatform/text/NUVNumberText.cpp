#include "HostPlatform/text/NUVNumberText.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "HostPlatform/numbers/NUVNumberChars.h"

namespace nuvtext {

namespace {

bool IsSpace(char32_t c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

int DigitValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'z') return static_cast<int>(c - 'a') + 10;
  if (c >= 'A' && c <= 'Z') return static_cast<int>(c - 'A') + 10;
  return 99;
}

// Base of an int format; 0 asks for the base to be read from the prefix, -1 is unsupported.
int BaseOf(const char* format) {
  if (!format) return 10;
  if (!std::strcmp(format, "%d")) return 10;
  if (!std::strcmp(format, "%i")) return 0;
  if (!std::strcmp(format, "%x") || !std::strcmp(format, "%X")) return 16;
  if (!std::strcmp(format, "%o")) return 8;
  return -1;
}

bool IsDoubleScanFormat(const char* format) {
  if (!format) return true;
  for (const char* f : {"%f", "%lf", "%g", "%lg", "%e", "%le"})
    if (!std::strcmp(format, f)) return true;
  return false;
}

// The conversion letter of `format` when it is literal text and "%%" around exactly one
// conversion whose letter is in `letters`, else 0: such a format is safe to give to snprintf
// with one argument of that kind.
char SinglePrintConversion(const char* format, const char* letters, bool allowLong) {
  char letter = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    for (int digits = 0; *p >= '0' && *p <= '9'; ++p)
      if (++digits > 3) return 0;
    if (*p == '.') {
      ++p;
      for (int digits = 0; *p >= '0' && *p <= '9'; ++p)
        if (++digits > 3) return 0;
    }
    if (allowLong && *p == 'l') ++p;
    if (!*p || !std::strchr(letters, *p) || letter) return 0;
    letter = *p;
  }
  return letter;
}

template <class T>
std::optional<std::string> Print(const char* format, T value) {
  const int size = std::snprintf(nullptr, 0, format, value);
  if (size < 0) return std::nullopt;
  std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
  std::snprintf(buffer.data(), buffer.size(), format, value);
  return std::string(buffer.data(), static_cast<std::size_t>(size));
}

}  // namespace

std::optional<int> ScanInt(std::u32string_view text, const char* format) {
  int base = BaseOf(format);
  if (base < 0) return std::nullopt;
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const auto hexPrefix = [&] {
    return i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
           DigitValue(text[i + 2]) < 16;
  };
  if ((base == 16 || base == 0) && hexPrefix()) {
    base = 16;
    i += 2;
  } else if (base == 0) {
    base = (i < text.size() && text[i] == '0') ? 8 : 10;
  }
  // Accumulate beyond int's range only as far as needed to know it does not fit.
  const uint64_t limit = negative ? uint64_t(INT_MAX) + 1 : uint64_t(INT_MAX);
  uint64_t magnitude = 0;
  bool any = false;
  bool tooBig = false;
  for (; i < text.size() && DigitValue(text[i]) < base; ++i) {
    any = true;
    if (!tooBig) {
      magnitude =
          magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(DigitValue(text[i]));
      tooBig = magnitude > limit;
    }
  }
  if (!any || tooBig) return std::nullopt;
  if (negative) return static_cast<int>(-static_cast<int64_t>(magnitude));
  return static_cast<int>(magnitude);
}

std::optional<double> ScanDouble(std::u32string_view text, const char* format) {
  if (!IsDoubleScanFormat(format)) return std::nullopt;
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  // from_chars reads ASCII only and takes no '+': copy the ASCII run and drop one leading '+'.
  std::string ascii;
  for (std::size_t k = i; k < text.size() && text[k] < 0x80; ++k)
    ascii.push_back(static_cast<char>(text[k]));
  const char* begin = ascii.data();
  const char* end = ascii.data() + ascii.size();
  if (begin != end && *begin == '+') {
    ++begin;
    if (begin != end && *begin == '-') return std::nullopt;
  }
  double value = 0;
  const auto [ptr, error] = NUVNumberChars::FromChars(begin, end, value);
  if (error != std::errc() || ptr == begin || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::string> FormatInt(int value, const char* format) {
  if (!format) format = "%d";
  const char letter = SinglePrintConversion(format, "diouxX", false);
  if (!letter) return std::nullopt;
  // The unsigned conversions are given the value's unsigned form, as printf requires.
  if (letter == 'd' || letter == 'i') return Print(format, value);
  return Print(format, static_cast<unsigned int>(value));
}

std::optional<std::string> FormatDouble(double value, const char* format) {
  if (!format) format = "%g";
  if (!SinglePrintConversion(format, "fFeEgGaA", true)) return std::nullopt;
  return Print(format, value);
}

}  // namespace nuvtext

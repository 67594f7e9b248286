// The duration editor's text conversion: NUVUnicodeString's number reading and writing, and the
// UTF-8 decoding of the text it is given. Each reading is checked against the C library's
// strtoll and strtod, which read the same forms.
//
// Input: one selector byte, then the text. With the selector's high bit set, the text is a
// format, a zero byte, then the text, and the format is also given to the conversions.
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "NUVString.h"
#include "NUVUnicodeString.h"

namespace {

void Require(bool holds, const char* what, const std::string& text) {
  if (holds) return;
  std::fprintf(stderr, "NumberText: %s, for the text \"%s\"\n", what, text.c_str());
  std::abort();
}

const struct {
  const char* format;
  int base;
} intFormats[] = {{"%d", 10}, {nullptr, 10}, {"%i", 0}, {"%x", 16}, {"%X", 16}, {"%o", 8}};
const char* const doubleFormats[] = {"%f", "%lf", "%g", "%lg", "%e", "%le", nullptr};

// The reference reading of an int: strtoll, as sscanf's %d %i %x %o read.
void CheckInt(const NUVUnicodeString& text, const std::string& narrow, const char* format,
              int base) {
  constexpr int kUntouched = 0x5a5a5a5a;
  int value = kUntouched;
  const HRESULT status = text.ConvertToNum(&value, format);
  errno = 0;
  char* end = nullptr;
  const long long expected = std::strtoll(narrow.c_str(), &end, base);
  const bool fits =
      end != narrow.c_str() && errno != ERANGE && expected >= INT32_MIN && expected <= INT32_MAX;
  Require(SUCCEEDED(status) == fits, "an int read that strtoll disagrees with", narrow);
  Require(fits ? value == expected : value == kUntouched, "a wrong int value", narrow);
}

// strtod reads hexadecimal, infinities and NaNs, which these conversions refuse: it is the
// reference only for decimal numbers it reads without range error.
bool IsPlainDecimal(const std::string& narrow) {
  size_t i = 0;
  while (i < narrow.size() && (narrow[i] == ' ' || (narrow[i] >= '\t' && narrow[i] <= '\r'))) ++i;
  if (i < narrow.size() && (narrow[i] == '+' || narrow[i] == '-')) ++i;
  if (i >= narrow.size()) return false;
  const bool hex = narrow[i] == '0' && i + 1 < narrow.size() && (narrow[i + 1] | 0x20) == 'x';
  return !hex && ((narrow[i] >= '0' && narrow[i] <= '9') || narrow[i] == '.');
}

void CheckDouble(const NUVUnicodeString& text, const std::string& narrow, const char* format,
                 bool knownFormat) {
  constexpr double kUntouched = -12345.5;
  double value = kUntouched;
  const HRESULT status = text.ConvertToNum(&value, format);
  float single = -1.25f;
  const HRESULT singleStatus = text.ConvertToNum(&single, format);
  if (FAILED(status)) {
    Require(value == kUntouched, "a failed double read changed its destination", narrow);
    Require(FAILED(singleStatus), "a float read where the double read failed", narrow);
  } else {
    Require(std::isfinite(value), "a double read that is not finite", narrow);
    Require(SUCCEEDED(singleStatus) == (std::fabs(value) <= FLT_MAX),
            "a float read that disagrees with the double read", narrow);
  }
  if (FAILED(singleStatus)) {
    Require(single == -1.25f, "a failed float read changed its destination", narrow);
  } else {
    Require(single == static_cast<float>(value), "a float read not rounded from the double",
            narrow);
  }
  if (!knownFormat || !IsPlainDecimal(narrow)) return;
  errno = 0;
  char* end = nullptr;
  const double expected = std::strtod(narrow.c_str(), &end);
  if (errno == ERANGE) return;  // underflow and overflow: the two may rightly differ
  const bool read = end != narrow.c_str();
  Require(SUCCEEDED(status) == read, "a double read that strtod disagrees with", narrow);
  if (read) Require(value == expected, "a wrong double value", narrow);
}

// What is written reads back as the same number.
void CheckWriting(int integer, double real, const std::string& narrow) {
  NUVUnicodeString text;
  Require(SUCCEEDED(text.BuildFromNum(integer, "%d")), "an int that cannot be written", narrow);
  int back = 0;
  Require(SUCCEEDED(text.ConvertToNum(&back, "%d")) && back == integer,
          "an int that does not read back", narrow);
  if (!std::isfinite(real)) return;
  Require(SUCCEEDED(text.BuildFromNum(real, "%.17g")), "a double that cannot be written", narrow);
  double realBack = 0;
  Require(SUCCEEDED(text.ConvertToNum(&realBack, "%lf")) && realBack == real,
          "a double that does not read back", narrow);
}

// A format given by the input: a refusal leaves the text as it was, and what is accepted
// is safe to hand to printf with one argument (the sanitizers watch that).
void CheckFormat(const NUVUnicodeString& text, const std::string& narrow, const char* format) {
  NUVUnicodeString written("unchanged");
  if (FAILED(written.BuildFromNum(0x1234, format)))
    Require(written == "unchanged", "a refused int format changed the text", format);
  written = "unchanged";
  if (FAILED(written.BuildFromNum(-2.5e-300, format)))
    Require(written == "unchanged", "a refused double format changed the text", format);
  CheckDouble(text, narrow, format, false);
  int value = 7;
  if (FAILED(text.ConvertToNum(&value, format)))
    Require(value == 7, "a refused int format changed the destination", format);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  const uint8_t selector = data[0];
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string format;
  const bool withFormat = selector & 0x80;
  if (withFormat) {
    const size_t zero = bytes.find('\0');
    format = bytes.substr(0, zero);
    bytes = zero == std::string::npos ? std::string() : bytes.substr(zero + 1);
  }
  // The platform's narrow text ends at a zero byte, as the editor's text would.
  const NUVString narrowText(bytes.data(), static_cast<int>(bytes.size()));
  const std::string narrow = narrowText.CastToCharPtr();
  const NUVUnicodeString text(narrowText);

  // Decoding never fails, and what it gives encodes to UTF-8 that decodes to the same text.
  const NUVString encoded = text.ConvertToChar();
  Require(NUVUnicodeString(encoded) == text, "UTF-8 that does not decode to the same text", narrow);

  const auto& intFormat = intFormats[selector % std::size(intFormats)];
  CheckInt(text, narrow, intFormat.format, intFormat.base);
  CheckInt(text, narrow, "%d", 10);
  CheckDouble(text, narrow, doubleFormats[selector % std::size(doubleFormats)], true);

  int integer = 0;
  double real = 0;
  text.ConvertToNum(&integer, "%i");
  text.ConvertToNum(&real, "%lf");
  CheckWriting(integer, real, narrow);

  if (withFormat) CheckFormat(text, narrow, format.c_str());
  return 0;
}

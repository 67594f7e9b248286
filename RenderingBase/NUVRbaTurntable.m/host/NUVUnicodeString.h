#pragma once

#include <string>

#include "NUVHostExport.h"
#include "NUVStatus.h"
#include "NUVString.h"

// Text of the platform: a sequence of Unicode characters (stored as UTF-32), a value with copy
// semantics. Narrow texts given to it are read as UTF-8; bytes that are not UTF-8 become U+FFFD.
//
// Number conversions read and write like the C library's scanf and printf with one conversion,
// but never with undefined behaviour: a number that does not fit, a missing number or an
// unsupported format is a failure that leaves the destination unchanged.
//
// A host provides: the value semantics and the conversions declared here.
class NUV_HOST_API NUVUnicodeString {
 public:
  NUVUnicodeString() = default;
  NUVUnicodeString(const char* utf8);  // NOLINT: texts convert implicitly; null gives empty
  explicit NUVUnicodeString(const NUVString& utf8);

  NUVUnicodeString& operator=(const char* utf8);

  int GetLengthInChar() const { return static_cast<int>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  // The character at `index`, or 0 outside the text.
  char32_t GetChar(int index) const;

  NUVUnicodeString& Append(const NUVUnicodeString& other);
  NUVUnicodeString& operator+=(const NUVUnicodeString& other) { return Append(other); }
  friend NUVUnicodeString operator+(NUVUnicodeString a, const NUVUnicodeString& b) {
    return a.Append(b);
  }

  // The text as UTF-8.
  NUVString ConvertToChar() const;

  // Reads one number at the start of the text, as sscanf would: leading white space, a sign,
  // then digits; reading stops at the first character that cannot continue the number, so
  // "12abc" and "12.9" both give 12. Formats: "%d" (decimal), "%i" (decimal, 0x hexadecimal or
  // 0 octal), "%x"/"%X" (hexadecimal, optional 0x), "%o" (octal); null means "%d". S_OK when a
  // number was read; E_FAIL, with *value unchanged, when there is none, when it lies beyond the
  // range of int, or for any other format.
  HRESULT ConvertToNum(int* value, const char* format = "%d") const;
  // Decimal floating-point numbers ("1e3", "-.5", "2."). Formats "%f", "%lf", "%g", "%lg",
  // "%e", "%le"; null means the default. Infinities, NaNs and values beyond the destination's
  // range are failures.
  HRESULT ConvertToNum(double* value, const char* format = "%lf") const;
  HRESULT ConvertToNum(float* value, const char* format = "%f") const;

  // Replaces the text with `value` written as printf would with `format`: literal text, "%%",
  // and exactly one conversion with optional flags (-+ #0), width and precision (up to 3
  // digits each). Conversions: d i o u x X for int (o u x X write the value's unsigned form),
  // f F e E g G a A, optionally after l, for double. E_FAIL, with the text unchanged, for any
  // other format; null means "%d" or "%g".
  HRESULT BuildFromNum(int value, const char* format = "%d");
  HRESULT BuildFromNum(double value, const char* format = "%g");

  // Order of the characters' code points: negative, 0 or positive.
  int Compare(const NUVUnicodeString& other) const { return text_.compare(other.text_); }
  bool operator==(const NUVUnicodeString& other) const { return text_ == other.text_; }
  bool operator==(const char* utf8) const { return *this == NUVUnicodeString(utf8); }
  bool operator<(const NUVUnicodeString& other) const { return text_ < other.text_; }

 private:
  std::u32string text_;
};

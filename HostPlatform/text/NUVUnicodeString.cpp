/*
 * Keeps text as code points, so an index counts code points rather than bytes; UTF-8 is decoded on
 * the way in and encoded on the way out. Number conversions go through the nuvtext scan and format
 * functions, and a failed one leaves the target value or text as it was.
 */
#include "NUVUnicodeString.h"

#include <cfloat>
#include <cmath>

#include "HostPlatform/text/NUVNumberText.h"
#include "HostPlatform/text/NUVUtf8.h"

NUVUnicodeString::NUVUnicodeString(const char* utf8)
    : text_(utf8 ? nuvtext::DecodeUtf8(utf8) : std::u32string()) {}

NUVUnicodeString::NUVUnicodeString(const NUVString& utf8)
    : text_(nuvtext::DecodeUtf8(std::string_view(
          utf8.CastToCharPtr(), static_cast<std::size_t>(utf8.GetLengthInChar())))) {}

NUVUnicodeString& NUVUnicodeString::operator=(const char* utf8) {
  text_ = utf8 ? nuvtext::DecodeUtf8(utf8) : std::u32string();
  return *this;
}

char32_t NUVUnicodeString::GetChar(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= text_.size()) return 0;
  return text_[static_cast<std::size_t>(index)];
}

NUVUnicodeString& NUVUnicodeString::Append(const NUVUnicodeString& other) {
  text_ += other.text_;
  return *this;
}

NUVString NUVUnicodeString::ConvertToChar() const {
  const std::string bytes = nuvtext::EncodeUtf8(text_);
  // The length is in bytes, not code points: U+00E9 is one code point but two bytes.
  return NUVString(bytes.c_str(), static_cast<int>(bytes.size()));
}

HRESULT NUVUnicodeString::ConvertToNum(int* value, const char* format) const {
  if (!value) return E_FAIL;
  // A null format reads decimal, while "%i" takes the base from the prefix, so "0x1F" gives 31.
  // Text after the number is ignored: "12mm" gives 12.
  const auto read = nuvtext::ScanInt(text_, format);
  if (!read) return E_FAIL;
  *value = *read;
  return S_OK;
}

HRESULT NUVUnicodeString::ConvertToNum(double* value, const char* format) const {
  if (!value) return E_FAIL;
  const auto read = nuvtext::ScanDouble(text_, format);
  if (!read) return E_FAIL;
  *value = *read;
  return S_OK;
}

HRESULT NUVUnicodeString::ConvertToNum(float* value, const char* format) const {
  if (!value) return E_FAIL;
  const auto read = nuvtext::ScanDouble(text_, format ? format : "%f");
  // Checked before narrowing: "1e39" is a valid double but lies above FLT_MAX, about 3.4e38.
  if (!read || std::fabs(*read) > FLT_MAX) return E_FAIL;
  *value = static_cast<float>(*read);
  return S_OK;
}

HRESULT NUVUnicodeString::BuildFromNum(int value, const char* format) {
  const auto written = nuvtext::FormatInt(value, format);
  if (!written) return E_FAIL;
  text_ = nuvtext::DecodeUtf8(*written);
  return S_OK;
}

HRESULT NUVUnicodeString::BuildFromNum(double value, const char* format) {
  // A null format means "%g", with six significant digits: 1234567.0 becomes "1.23457e+06".
  const auto written = nuvtext::FormatDouble(value, format);
  if (!written) return E_FAIL;
  text_ = nuvtext::DecodeUtf8(*written);
  return S_OK;
}

/*
 * Holds text as bytes and takes a null pointer as empty text.
 */
#include "NUVString.h"

#include <cstring>

NUVString::NUVString(const char* text) : text_(text ? text : "") {}

NUVString::NUVString(const char* text, int length) {
  if (!text || length <= 0) return;
  // Stops at the first NUL or after `length` bytes: ("abc", 2) and ("ab", 5) both give "ab".
  text_.assign(text, strnlen(text, static_cast<std::size_t>(length)));
}

NUVString& NUVString::operator=(const char* text) {
  text_.assign(text ? text : "");
  return *this;
}

NUVString& NUVString::Append(const NUVString& other) {
  text_ += other.text_;
  return *this;
}

int NUVString::Compare(const char* other) const {
  return text_.compare(other ? other : "");
}

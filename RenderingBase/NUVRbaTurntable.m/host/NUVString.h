#pragma once

#include <string>

#include "NUVHostExport.h"

// Narrow text of the platform: UTF-8 bytes, a value with copy semantics. Lengths count the
// narrow characters (bytes), not the letters they encode.
//
// A host provides: the value semantics and the declared conversions.
class NUV_HOST_API NUVString {
 public:
  NUVString() = default;
  NUVString(const char* text);  // NOLINT: texts convert implicitly; null gives the empty text
  // At most the first `length` bytes, ending early at a terminating zero.
  NUVString(const char* text, int length);

  NUVString& operator=(const char* text);

  // The bytes, always terminated; valid until the text next changes.
  const char* CastToCharPtr() const { return text_.c_str(); }
  int GetLengthInChar() const { return static_cast<int>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }

  NUVString& Append(const NUVString& other);
  NUVString& operator+=(const NUVString& other) { return Append(other); }

  // Byte-wise order: negative, 0 or positive like strcmp. A null text compares as empty.
  int Compare(const char* other) const;
  int Compare(const NUVString& other) const { return text_.compare(other.text_); }

  bool operator==(const NUVString& other) const { return text_ == other.text_; }
  bool operator==(const char* other) const { return Compare(other) == 0; }
  bool operator<(const NUVString& other) const { return text_ < other.text_; }

 private:
  std::string text_;
};

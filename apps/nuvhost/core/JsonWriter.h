#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace nuvhost {

// Builds one JSON object, member by member, for the session log. Objects nest with
// BeginObject/EndObject; numbers are written exactly: integers as they are, floats in the
// shortest form that reads back to the same 32-bit float.
class JsonWriter {
 public:
  JsonWriter();

  JsonWriter& Int(std::string_view key, int64_t value);
  JsonWriter& Float(std::string_view key, float value);
  JsonWriter& String(std::string_view key, std::string_view value);
  JsonWriter& Null(std::string_view key);
  JsonWriter& Floats(std::string_view key, std::initializer_list<float> values);
  JsonWriter& Floats(std::string_view key, const float* values, std::size_t count);
  JsonWriter& Ints(std::string_view key, const int* values, std::size_t count);
  JsonWriter& BeginObject(std::string_view key);
  JsonWriter& EndObject();
  // The members of `other` (a writer whose objects are all closed), added here in their order.
  JsonWriter& Members(const JsonWriter& other);

  // The text so far with every open object closed.
  std::string Text() const;

  // The shortest decimal form that reads back to `value`; "null" for a NaN or an infinity,
  // which JSON cannot hold.
  static std::string FormatFloat(float value);
  // `text` as a JSON string, quotes included. Bytes that are not UTF-8 become U+FFFD.
  static std::string Quote(std::string_view text);
  // Length of the well-formed UTF-8 sequence at the start of `text`, or 0 when it is not one
  // (overlong forms, surrogates and code points beyond U+10FFFF included).
  static std::size_t Utf8SequenceLength(std::string_view text);

 private:
  void Key(std::string_view key);

  std::string text_;
  int depth_ = 1;
  bool first_ = true;
};

}  // namespace nuvhost

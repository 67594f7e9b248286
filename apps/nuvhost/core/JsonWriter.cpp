#include "core/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "HostPlatform/numbers/NUVNumberChars.h"

namespace nuvhost {

// `text` must not be empty, since the lead byte is read before any size check.
std::size_t JsonWriter::Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t code = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // Two-byte forms need no check here, because a lead of 0xC2 or more already gives at least 0x80.
  if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000)) return 0;
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

JsonWriter::JsonWriter() : text_("{") {}

void JsonWriter::Key(std::string_view key) {
  if (!first_) text_ += ',';
  first_ = false;
  text_ += Quote(key);
  text_ += ':';
}

JsonWriter& JsonWriter::Int(std::string_view key, int64_t value) {
  Key(key);
  text_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Float(std::string_view key, float value) {
  Key(key);
  text_ += FormatFloat(value);
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view key, std::string_view value) {
  Key(key);
  text_ += Quote(value);
  return *this;
}

JsonWriter& JsonWriter::Null(std::string_view key) {
  Key(key);
  text_ += "null";
  return *this;
}

JsonWriter& JsonWriter::Floats(std::string_view key, std::initializer_list<float> values) {
  return Floats(key, values.begin(), values.size());
}

JsonWriter& JsonWriter::Floats(std::string_view key, const float* values, std::size_t count) {
  Key(key);
  text_ += '[';
  for (std::size_t i = 0; i < count; ++i) {
    if (i) text_ += ',';
    text_ += FormatFloat(values[i]);
  }
  text_ += ']';
  return *this;
}

JsonWriter& JsonWriter::Ints(std::string_view key, const int* values, std::size_t count) {
  Key(key);
  text_ += '[';
  for (std::size_t i = 0; i < count; ++i) {
    if (i) text_ += ',';
    text_ += std::to_string(values[i]);
  }
  text_ += ']';
  return *this;
}

JsonWriter& JsonWriter::BeginObject(std::string_view key) {
  Key(key);
  text_ += '{';
  ++depth_;
  first_ = true;
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  // The root object is not closed here, so an extra call changes nothing.
  if (depth_ > 1) {
    text_ += '}';
    --depth_;
    // The object just closed is itself a member of its parent, so the next key there needs a
    // comma.
    first_ = false;
  }
  return *this;
}

JsonWriter& JsonWriter::Members(const JsonWriter& other) {
  if (other.first_ && other.depth_ == 1) return *this;  // nothing to add
  if (!first_) text_ += ',';
  first_ = false;
  // Starts at 1 to skip the other's opening brace; its text has no closing root brace to drop.
  // depth_ is not taken over, so an object still open in `other` would lose its brace.
  text_.append(other.text_, 1, std::string::npos);
  return *this;
}

std::string JsonWriter::Text() const {
  return text_ + std::string(depth_, '}');
}

std::string JsonWriter::FormatFloat(float value) {
  if (!std::isfinite(value)) return "null";
  char buffer[32];
  const auto result = NUVNumberChars::ToChars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string JsonWriter::Quote(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = Utf8SequenceLength(text.substr(i));
      if (length == 0) {
        // Only one byte is skipped, so a valid character right after a bad byte is kept.
        out += "\\ufffd";
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
  return out;
}

}  // namespace nuvhost

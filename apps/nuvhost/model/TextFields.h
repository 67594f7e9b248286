#pragma once

#include <string_view>

namespace nuvhost::model {

// The fields of a line of a text model file, and its numbers, read strictly: anything the
// general importer might read otherwise is refused, so that a reader can leave the file to it.
class TextFields {
 public:
  // The next field of `rest` (fields are parted by spaces and tabs), taken off it; empty when
  // there is none.
  static std::string_view Next(std::string_view& rest);
  // A decimal number: an optional sign, digits with an optional point (at least one digit),
  // an optional exponent; finite. Infinities, NaNs, hexadecimal and integer parts too long for
  // 64 bits are refused.
  static bool Real(std::string_view field, double& value);
  // The line without a trailing '\r' (of a CRLF line end).
  static std::string_view WithoutCr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }
};

}  // namespace nuvhost::model

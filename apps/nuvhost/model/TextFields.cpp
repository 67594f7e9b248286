/*
 * Splits a line of text into fields and turns a field into a finite double. Next takes one field
 * off the front of the caller's view without copying; Real checks the field's start and integer
 * length before the parse.
 */
#include "model/TextFields.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "HostPlatform/numbers/NUVNumberChars.h"

namespace nuvhost::model {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::string_view TextFields::Next(std::string_view& rest) {
  std::size_t i = 0;
  while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
  std::size_t end = i;
  while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
  const std::string_view field = rest.substr(i, end - i);
  // The separator after the field stays in `rest`, for the next call to skip: "v  1" gives "v" and
  // leaves "  1".
  rest.remove_prefix(end);
  return field;
}

bool TextFields::Real(std::string_view field, double& value) {
  const char* p = field.data();
  const char* const end = p + field.size();
  if (p == end) return false;
  // from_chars takes no plus sign, and takes "inf" and "nan".
  if (*p == '+') ++p;
  const char* digits = p;
  if (digits != end && *digits == '-') ++digits;
  // Lets "-.5" through but stops "." and "-inf".
  if (digits == end ||
      !(IsDigit(*digits) || (*digits == '.' && digits + 1 != end && IsDigit(digits[1]))))
    return false;
  // An integer part beyond 64 bits would overflow the general importer's reading.
  if (field.size() > 18) {
    // Eighteen digits always fit, leading zeros counted too; a shorter field needs no count.
    const char* q = digits;
    while (q != end && IsDigit(*q)) ++q;
    if (q - digits > 18) return false;
  }
  const auto [stop, error] = NUVNumberChars::FromChars(p, end, value);
  return error == std::errc() && stop == end && std::isfinite(value);
}

}  // namespace nuvhost::model

/*
 * Reads, names and steps through the six signed axes, each held as an axis index and a minus flag.
 */
#include "model/UpDirection.h"

namespace nuvhost::model {

std::optional<UpDirection> UpDirection::Parse(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Exactly one letter may remain after the sign, so "", "+" and "+-X" give nothing.
  if (text.size() != 1) return std::nullopt;
  switch (text.front()) {
    case 'x':
    case 'X':
      return UpDirection(0, negative);
    case 'y':
    case 'Y':
      return UpDirection(1, negative);
    case 'z':
    case 'Z':
      return UpDirection(2, negative);
    default:
      return std::nullopt;
  }
}

std::string UpDirection::Name() const {
  // The constructor keeps axis_ within 0 to 2, so the index stays inside the literal.
  return std::string(negative_ ? "-" : "+") + "XYZ"[axis_];
}

UpDirection UpDirection::Next() const {
  if (!negative_) return UpDirection(axis_, true);
  // From -Z, (2 + 1) % 3 = 0 gives +X.
  return UpDirection((axis_ + 1) % 3, false);
}

}  // namespace nuvhost::model

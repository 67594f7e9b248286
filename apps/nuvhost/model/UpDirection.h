#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nuvhost::model {

// The world axis that points up for a model, with its sense: +X, -X, +Y, -Y, +Z or -Z.
class UpDirection {
 public:
  constexpr UpDirection() = default;
  // axis 0, 1, 2 for X, Y, Z; negative for the axis's minus sense. An axis out of range is Z.
  constexpr UpDirection(int axis, bool negative)
      : axis_(axis >= 0 && axis <= 2 ? axis : 2), negative_(negative) {}

  // "+X" to "-Z" (the axis letter in either case; "X" alone for "+X"); nothing for other text.
  static std::optional<UpDirection> Parse(std::string_view text);

  int Axis() const { return axis_; }
  bool Negative() const { return negative_; }
  // +1 or -1.
  float Sign() const { return negative_ ? -1.0f : 1.0f; }
  std::string Name() const;
  // The next in the order +X, -X, +Y, -Y, +Z, -Z, and round again: what a key cycles through.
  UpDirection Next() const;

  bool operator==(const UpDirection&) const = default;

 private:
  int axis_ = 2;
  bool negative_ = false;
};

}  // namespace nuvhost::model

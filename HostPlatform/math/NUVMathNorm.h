#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

// Norm helpers shared by the math values, in double precision. The plain formula is used
// whenever the sum of squares is a normal number; only vectors so large or so small that the
// squares overflow or underflow are scaled first, so any finite non-null vector normalises.
namespace nuvmath {

inline bool IsFinite3(double x, double y, double z) {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

// Callers have ruled out NaN, so the plain comparison of std::max gives what fmax would.
inline double MaxMagnitude3(double x, double y, double z) {
  return std::max(std::fabs(x), std::max(std::fabs(y), std::fabs(z)));
}

inline bool IsNormalSquare(double s) {
  return std::isfinite(s) && s >= std::numeric_limits<double>::min();
}

// NaN for a NaN coordinate, infinity for an infinite one.
inline double Norm3(double x, double y, double z) {
  if (std::isnan(x) || std::isnan(y) || std::isnan(z))
    return std::numeric_limits<double>::quiet_NaN();
  const double m = MaxMagnitude3(x, y, z);
  if (m == 0. || std::isinf(m)) return m;
  const double s = x * x + y * y + z * z;
  if (IsNormalSquare(s)) return std::sqrt(s);
  const double sx = x / m, sy = y / m, sz = z / m;
  return m * std::sqrt(sx * sx + sy * sy + sz * sz);
}

// Unit vector of (x, y, z) in place; answers false and leaves the values for a null or
// non-finite input.
inline bool Normalize3(double& x, double& y, double& z) {
  if (!IsFinite3(x, y, z)) return false;
  const double m = MaxMagnitude3(x, y, z);
  if (m == 0.) return false;
  double s = x * x + y * y + z * z;
  if (!IsNormalSquare(s)) {
    x /= m;
    y /= m;
    z /= m;
    s = x * x + y * y + z * z;
  }
  const double n = std::sqrt(s);
  x /= n;
  y /= n;
  z /= n;
  return true;
}

}  // namespace nuvmath

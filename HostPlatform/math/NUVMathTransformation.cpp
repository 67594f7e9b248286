#include <cmath>

#include "NUVMath.h"

// Rotation about the line (Rodrigues): R = cos a I + sin a [k]x + (1 - cos a) k k^T with k the
// unit direction, and the translation p - R p keeps the line's point fixed. A line without a
// usable direction, or a non-finite angle, gives the identity rather than a NaN matrix.
NUVMathTransformation::NUVMathTransformation(double angle, const NUVMathLine& line) {
  NUVMathVector k = line.direction;  // the members are public: normalise again to be sure
  if (!std::isfinite(angle) || k.Normalize() != 0) return;
  const NUVMathPoint p = line.origin;
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;

  const double c = std::cos(angle), s = std::sin(angle), v = 1. - c;
  matrix[0][0] = c + v * k.x * k.x;
  matrix[0][1] = v * k.x * k.y - s * k.z;
  matrix[0][2] = v * k.x * k.z + s * k.y;
  matrix[1][0] = v * k.y * k.x + s * k.z;
  matrix[1][1] = c + v * k.y * k.y;
  matrix[1][2] = v * k.y * k.z - s * k.x;
  matrix[2][0] = v * k.z * k.x - s * k.y;
  matrix[2][1] = v * k.z * k.y + s * k.x;
  matrix[2][2] = c + v * k.z * k.z;

  const double q[3] = {p.x, p.y, p.z};
  for (int i = 0; i < 3; ++i)
    translation[i] = q[i] - (matrix[i][0] * q[0] + matrix[i][1] * q[1] + matrix[i][2] * q[2]);
}

NUVMathPoint operator*(const NUVMathTransformation& t, const NUVMathPoint& p) {
  const double(&m)[3][3] = t.matrix;
  return NUVMathPoint(m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + t.translation[0],
                      m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + t.translation[1],
                      m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + t.translation[2]);
}

NUVMathVector operator*(const NUVMathTransformation& t, const NUVMathVector& v) {
  const double(&m)[3][3] = t.matrix;
  return NUVMathVector(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
                       m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                       m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

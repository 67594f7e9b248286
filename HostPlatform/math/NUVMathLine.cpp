#include "NUVMath.h"

// A direction that cannot be normalised (null, or with an infinite or NaN coordinate) is kept
// as the null direction, which makes any rotation about the line the identity.
NUVMathLine::NUVMathLine(const NUVMathPoint& point, const NUVMathVector& dir)
    : origin(point), direction(dir) {
  if (direction.Normalize() != 0) direction = NUVMathVector(0., 0., 0.);
}

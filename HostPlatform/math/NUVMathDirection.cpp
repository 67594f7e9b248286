#include "HostPlatform/math/NUVMathNorm.h"
#include "NUVMath.h"

// Same rule as the single-precision direction: unit, or null for a null or non-finite input.
NUVMathDirection::NUVMathDirection(double ax, double ay, double az) : x(ax), y(ay), z(az) {
  if (!nuvmath::Normalize3(x, y, z)) x = y = z = 0.;
}

NUVMathDirection::NUVMathDirection(const NUVMathVector& v) : NUVMathDirection(v.x, v.y, v.z) {}

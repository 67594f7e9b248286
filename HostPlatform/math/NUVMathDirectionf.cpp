#include "HostPlatform/math/NUVMathNorm.h"
#include "NUVMath.h"

// The norm is taken in double precision and the quotients rounded once to float. A null or
// non-finite input gives the null direction, so a direction is always unit or null, never NaN.
NUVMathDirectionf::NUVMathDirectionf(float ax, float ay, float az) {
  double dx = ax, dy = ay, dz = az;
  if (nuvmath::Normalize3(dx, dy, dz)) {
    x = static_cast<float>(dx);
    y = static_cast<float>(dy);
    z = static_cast<float>(dz);
  } else {
    x = y = z = 0.f;
  }
}

NUVMathDirectionf::NUVMathDirectionf(const NUVMathVectorf& v) : NUVMathDirectionf(v.x, v.y, v.z) {}

void NUVMathDirectionf::GetValue(NUVMathDirection& out) const {
  // Widened exactly, not normalised again: the double value is the float one.
  out.x = x;
  out.y = y;
  out.z = z;
}

NUVMathVectorf operator*(float s, const NUVMathDirectionf& d) {
  return NUVMathVectorf(s * d.x, s * d.y, s * d.z);
}

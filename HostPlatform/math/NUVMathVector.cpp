/*
 * Builds a double vector from a direction as it stands, and leaves length and in-place
 * normalisation to the shared norm helpers.
 */
#include "HostPlatform/math/NUVMathNorm.h"
#include "NUVMath.h"

NUVMathVector::NUVMathVector(const NUVMathDirection& d) : x(d.x), y(d.y), z(d.z) {}

double NUVMathVector::Norm() const {
  return nuvmath::Norm3(x, y, z);
}

// Answers 0 on success; a null or non-finite vector gives -1 and keeps its coordinates.
int NUVMathVector::Normalize() {
  return nuvmath::Normalize3(x, y, z) ? 0 : -1;
}

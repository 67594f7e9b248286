/*
 * Copies a float direction's coordinates into a float vector, without normalising them again.
 */
#include "NUVMath.h"

NUVMathVectorf::NUVMathVectorf(const NUVMathDirectionf& d) : x(d.x), y(d.y), z(d.z) {}

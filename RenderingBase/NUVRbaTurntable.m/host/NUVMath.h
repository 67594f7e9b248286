#pragma once

#include "NUVHostExport.h"

// Geometry values of the platform. Single-precision types end in f; operations keep the
// precision of their operands.

struct NUVMathDirectionf;
struct NUVMathDirection;

// A host provides: the declared operations of these values, in the precision of their types
// (the module's geometry relies on single precision staying single).
struct NUV_HOST_API NUVMathVectorf {
  float x = 0.f, y = 0.f, z = 0.f;
  NUVMathVectorf() = default;
  NUVMathVectorf(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
  explicit NUVMathVectorf(const NUVMathDirectionf& d);
  float SquareNorm() const { return x * x + y * y + z * z; }
};
// Dot product.
inline float operator*(const NUVMathVectorf& a, const NUVMathVectorf& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

struct NUV_HOST_API NUVMathPointf {
  float x = 0.f, y = 0.f, z = 0.f;
  NUVMathPointf() = default;
  NUVMathPointf(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
};
inline NUVMathPointf operator+(const NUVMathPointf& p, const NUVMathVectorf& v) {
  return NUVMathPointf(p.x + v.x, p.y + v.y, p.z + v.z);
}
inline NUVMathVectorf operator-(const NUVMathPointf& a, const NUVMathPointf& b) {
  return NUVMathVectorf(a.x - b.x, a.y - b.y, a.z - b.z);
}

// Unit direction. Built from a null vector it stays null (0, 0, 0): callers test IsNull.
struct NUV_HOST_API NUVMathDirectionf {
  float x = 1.f, y = 0.f, z = 0.f;
  NUVMathDirectionf() = default;
  NUVMathDirectionf(float ax, float ay, float az);
  explicit NUVMathDirectionf(const NUVMathVectorf& v);
  bool IsNull() const { return x == 0.f && y == 0.f && z == 0.f; }
  void GetValue(NUVMathDirection& out) const;  // widened to double precision
};
NUV_HOST_API NUVMathVectorf operator*(float s, const NUVMathDirectionf& d);

struct NUV_HOST_API NUVMathVector {
  double x = 0., y = 0., z = 0.;
  NUVMathVector() = default;
  NUVMathVector(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
  explicit NUVMathVector(const NUVMathDirection& d);
  double Norm() const;
  // Makes the vector unit length and returns 0; a null (or non-finite) vector is left as it
  // is and the answer is -1, so normalising never produces NaN.
  int Normalize();
};
inline double operator*(const NUVMathVector& a, const NUVMathVector& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

struct NUV_HOST_API NUVMathPoint {
  double x = 0., y = 0., z = 0.;
  NUVMathPoint() = default;
  NUVMathPoint(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
  explicit NUVMathPoint(const NUVMathPointf& p) : x(p.x), y(p.y), z(p.z) {}
};

// Unit direction in double precision; same null rule as NUVMathDirectionf.
struct NUV_HOST_API NUVMathDirection {
  double x = 1., y = 0., z = 0.;
  NUVMathDirection() = default;
  NUVMathDirection(double ax, double ay, double az);
  explicit NUVMathDirection(const NUVMathVector& v);
};

// A point and a direction. The default line is the X axis through the origin.
struct NUV_HOST_API NUVMathLine {
  NUVMathPoint origin;
  NUVMathVector direction{1., 0., 0.};
  NUVMathLine() = default;
  // The direction is normalised; a null direction is kept null.
  NUVMathLine(const NUVMathPoint& point, const NUVMathVector& dir);
};

// Affine map x -> matrix * x + translation. Built from an angle and a line, it is the rotation
// by `angle` radians about the line, positive angles turning counter-clockwise when seen from
// the end the line's direction points to (right-hand rule). A line with a null direction gives
// the identity.
struct NUV_HOST_API NUVMathTransformation {
  double matrix[3][3] = {{1., 0., 0.}, {0., 1., 0.}, {0., 0., 1.}};
  double translation[3] = {0., 0., 0.};
  NUVMathTransformation() = default;
  NUVMathTransformation(double angle, const NUVMathLine& line);
};
NUV_HOST_API NUVMathPoint operator*(const NUVMathTransformation& t, const NUVMathPoint& p);
// Vectors are not translated.
NUV_HOST_API NUVMathVector operator*(const NUVMathTransformation& t, const NUVMathVector& v);

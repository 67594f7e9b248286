#include "NUVRbaTurntablePose.h"

#include <cmath>

namespace {

const float kDegreesToRadians = 0.017453292f;  // pi / 180 as a float

// x -> m x + t. The identity until a rotation fills it.
struct Rotation {
  double m[3][3] = {{1., 0., 0.}, {0., 1., 0.}, {0., 0., 1.}};
  double t[3] = {0., 0., 0.};
};

// R = cos a I + sin a [k]x + (1 - cos a) k k^T about the unit direction k, and t = p - R p so
// that the line's point stays put: the platform's formula with its operands in its order.
inline Rotation RotationAbout(double angle, const NUVMathPoint& p, const NUVMathVector& k) {
  Rotation r;
  const double c = std::cos(angle), s = std::sin(angle), v = 1. - c;
  double(&m)[3][3] = r.m;
  m[0][0] = c + v * k.x * k.x;
  m[0][1] = v * k.x * k.y - s * k.z;
  m[0][2] = v * k.x * k.z + s * k.y;
  m[1][0] = v * k.y * k.x + s * k.z;
  m[1][1] = c + v * k.y * k.y;
  m[1][2] = v * k.y * k.z - s * k.x;
  m[2][0] = v * k.z * k.x - s * k.y;
  m[2][1] = v * k.z * k.y + s * k.x;
  m[2][2] = c + v * k.z * k.z;
  const double q[3] = {p.x, p.y, p.z};
  for (int i = 0; i < 3; ++i) r.t[i] = q[i] - (m[i][0] * q[0] + m[i][1] * q[1] + m[i][2] * q[2]);
  return r;
}

inline NUVMathPoint Apply(const Rotation& r, const NUVMathPoint& p) {
  const double(&m)[3][3] = r.m;
  return NUVMathPoint(m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + r.t[0],
                      m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + r.t[1],
                      m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + r.t[2]);
}

// Vectors are not translated.
inline NUVMathVector Apply(const Rotation& r, double x, double y, double z) {
  const double(&m)[3][3] = r.m;
  return NUVMathVector(m[0][0] * x + m[0][1] * y + m[0][2] * z,
                       m[1][0] * x + m[1][1] * y + m[1][2] * z,
                       m[2][0] * x + m[2][1] * y + m[2][2] * z);
}

inline NUVMathPointf ToPointf(const NUVMathPoint& p) {
  return NUVMathPointf(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

inline NUVMathDirectionf ToDirectionf(const NUVMathVector& v) {
  return NUVMathDirectionf(static_cast<float>(v.x), static_cast<float>(v.y),
                           static_cast<float>(v.z));
}

}  // namespace

NUVRbaTurntablePose::NUVRbaTurntablePose() : NUVRbaTurntablePose(NUVMathLine()) {}

NUVRbaTurntablePose::NUVRbaTurntablePose(const NUVMathLine& axis)
    : point(axis.origin), direction(axis.direction), turns(false) {
  // The line's members are public, so its direction is normalised again rather than trusted.
  turns = direction.Normalize() == 0 && std::isfinite(point.x) && std::isfinite(point.y) &&
          std::isfinite(point.z);
}

float NUVRbaTurntablePose::Angle(float signedAngle, float time, float runDuration) {
  float angle = signedAngle * kDegreesToRadians;
  angle = angle * time;
  angle = angle / runDuration;
  return angle;
}

NUVRbaTurntablePose::Camera NUVRbaTurntablePose::At(double angle, const NUVMathPointf& target,
                                                    const NUVMathPointf& startOrigin,
                                                    const NUVMathDirection& startUp,
                                                    const NUVMathDirectionf& startSight) const {
  // A turn that cannot be made is the identity, applied all the same (it still rounds).
  const Rotation rotation =
      turns && std::isfinite(angle) ? RotationAbout(angle, point, direction) : Rotation();

  Camera camera;
  // A camera standing on its target lies on the axis: it stays there exactly.
  const bool onTarget =
      startOrigin.x == target.x && startOrigin.y == target.y && startOrigin.z == target.z;
  camera.origin = onTarget ? startOrigin : ToPointf(Apply(rotation, NUVMathPoint(startOrigin)));
  camera.up = ToDirectionf(Apply(rotation, startUp.x, startUp.y, startUp.z));
  camera.sight = NUVMathDirectionf(target.x - camera.origin.x, target.y - camera.origin.y,
                                   target.z - camera.origin.z);
  if (onTarget || camera.sight.IsNull())
    camera.sight = ToDirectionf(Apply(rotation, startSight.x, startSight.y, startSight.z));
  return camera;
}

#include "NUVRbaTurntablePose.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr float kDegreesToRadians = 0.017453292f;  // pi / 180 as a float

// x -> m x + t. The identity until a rotation fills it.
struct Rotation {
  double m[3][3] = {{1., 0., 0.}, {0., 1., 0.}, {0., 0., 1.}};
  double t[3] = {0., 0., 0.};
};

// R = c I + s [k]x + (1 - c) k k^T about the unit direction k, with c and s the cosine and
// sine of the angle, and t = p - R p so that the line's point stays put: the platform's formula
// with its operands in its order. K gives k: the line's direction, or a world axis as a
// constant, which lets the compiler drop the products by 1 (exact) and nothing else.
template <typename K>
inline Rotation RotationAbout(double c, double s, const NUVMathPoint& p, const K& k) {
  Rotation r;
  const double v = 1. - c;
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
  r.t[0] = p.x - (m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z);
  r.t[1] = p.y - (m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z);
  r.t[2] = p.z - (m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z);
  return r;
}

// A world axis as a constant direction: X, Y or Z, positive or negative.
template <int Axis, int Sign>
struct WorldAxis {
  static constexpr double x = Axis == 0 ? Sign : 0.;
  static constexpr double y = Axis == 1 ? Sign : 0.;
  static constexpr double z = Axis == 2 ? Sign : 0.;
};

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
    : point(axis.origin), direction(axis.direction) {
  // The line's members are public, so its direction is normalised again rather than trusted.
  if (direction.Normalize() != 0 || !std::isfinite(point.x) || !std::isfinite(point.y) ||
      !std::isfinite(point.z))
    return;
  // A world axis is told by its bits: a negative zero is not the constant's zero.
  const auto is = [](double value, double constant) {
    uint64_t a = 0, b = 0;
    std::memcpy(&a, &value, sizeof a);
    std::memcpy(&b, &constant, sizeof b);
    return a == b;
  };
  const auto along = [&](double x, double y, double z) {
    return is(direction.x, x) && is(direction.y, y) && is(direction.z, z);
  };
  if (along(1., 0., 0.))
    kind = Kind::PlusX;
  else if (along(0., 1., 0.))
    kind = Kind::PlusY;
  else if (along(0., 0., 1.))
    kind = Kind::PlusZ;
  else if (along(-1., 0., 0.))
    kind = Kind::MinusX;
  else if (along(0., -1., 0.))
    kind = Kind::MinusY;
  else if (along(0., 0., -1.))
    kind = Kind::MinusZ;
  else
    kind = Kind::Other;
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
  Rotation rotation;
  if (std::isfinite(angle)) {
    const double c = std::cos(angle), s = std::sin(angle);
    switch (kind) {
      case Kind::None:
        break;
      case Kind::PlusX:
        rotation = RotationAbout(c, s, point, WorldAxis<0, 1>());
        break;
      case Kind::PlusY:
        rotation = RotationAbout(c, s, point, WorldAxis<1, 1>());
        break;
      case Kind::PlusZ:
        rotation = RotationAbout(c, s, point, WorldAxis<2, 1>());
        break;
      case Kind::MinusX:
        rotation = RotationAbout(c, s, point, WorldAxis<0, -1>());
        break;
      case Kind::MinusY:
        rotation = RotationAbout(c, s, point, WorldAxis<1, -1>());
        break;
      case Kind::MinusZ:
        rotation = RotationAbout(c, s, point, WorldAxis<2, -1>());
        break;
      case Kind::Other:
        rotation = RotationAbout(c, s, point, direction);
        break;
    }
  }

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

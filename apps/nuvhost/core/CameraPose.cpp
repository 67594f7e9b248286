/*
 * Makes, reads, checks and converts camera poses between the command line, the renderer's camera
 * and the platform's viewpoint. A pose from text goes through Parse, which refuses null
 * directions, then through Unusable, which divides by the size of those directions and so counts
 * on Parse having passed. Directions keep the length they were given with; just the checks and the
 * default pose work on unit vectors.
 */
#include "core/CameraPose.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "HostPlatform/viewer/NUVViewpointAccess.h"
#include "NUV3DViewpoint.h"
#include "core/ErrorWords.h"
#include "core/NumberWords.h"

namespace nuvhost {

CameraPose CameraPose::Default() {
  const double origin[3] = {8., -8., 6.};
  const double target[3] = {0., 0., 0.5};
  double sight[3];
  double distance = 0.;
  // The sight is (-8, 8, -5.5), its squared length 158.25, so the focus comes out near 12.58 and
  // the point looked at is exactly the target.
  for (int i = 0; i < 3; ++i) {
    sight[i] = target[i] - origin[i];
    distance += sight[i] * sight[i];
  }
  distance = std::sqrt(distance);
  for (double& s : sight) s /= distance;
  // Z up, made square to the sight so that the camera is not tilted.
  double up[3] = {-sight[2] * sight[0], -sight[2] * sight[1], 1. - sight[2] * sight[2]};
  // The squared-up vector is shorter than 1, here about 0.90, so it is divided by its length
  // below.
  const double upLength = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
  CameraPose pose;
  for (int i = 0; i < 3; ++i) {
    pose.origin[i] = static_cast<float>(origin[i]);
    pose.sight[i] = static_cast<float>(sight[i]);
    pose.up[i] = static_cast<float>(up[i] / upLength);
  }
  pose.focus = static_cast<float>(distance);
  return pose;
}

std::string CameraPose::Parse(std::span<const std::string> words, CameraPose& pose) {
  // The count comes first because the loop below indexes ten words without looking at the size.
  if (words.size() != 10)
    return "needs 10 numbers (OX OY OZ SX SY SZ UX UY UZ FOCUS), not " +
           std::to_string(words.size());
  float values[10];
  for (int i = 0; i < 10; ++i) {
    const auto value = NumberWords::ParseFloat(words[i]);
    if (!value) return ErrorWords::Quoted(words[i]) + " is not a number";
    values[i] = *value;
  }
  // All checks run on the local values, so a refused text leaves the caller's pose as it was.
  const auto isNull = [](const float* v) { return v[0] == 0.f && v[1] == 0.f && v[2] == 0.f; };
  if (isNull(values + 3)) return "the sight direction is null";
  if (isNull(values + 6)) return "the up direction is null";
  // Written as a negation so that NaN is refused too.
  if (!(values[9] > 0.f)) return "the focus distance must be above 0";
  for (int i = 0; i < 3; ++i) {
    pose.origin[i] = values[i];
    pose.sight[i] = values[3 + i];
    pose.up[i] = values[6 + i];
  }
  pose.focus = values[9];
  return {};
}

std::string CameraPose::Unusable() const {
  // Unit directions in double: a float's square may underflow or overflow where it does not.
  const auto unit = [](const float* v, double* u) {
    // Dividing by the largest component first makes it 1 and the length between 1 and about 1.73.
    // A null direction would divide by zero.
    const double largest =
        std::max({std::fabs(double{v[0]}), std::fabs(double{v[1]}), std::fabs(double{v[2]})});
    double length = 0.;
    for (int i = 0; i < 3; ++i) {
      u[i] = double{v[i]} / largest;
      length += u[i] * u[i];
    }
    length = std::sqrt(length);
    for (int i = 0; i < 3; ++i) u[i] /= length;
  };
  double s[3];
  double u[3];
  unit(sight, s);
  unit(up, u);
  const double cross[3] = {s[1] * u[2] - s[2] * u[1], s[2] * u[0] - s[0] * u[2],
                           s[0] * u[1] - s[1] * u[0]};
  // For unit vectors the cross product's length is the sine of their angle. It is near 0 at 0 and
  // at 180 degrees alike, so one test finds an up direction along the sight and one against it.
  // The bound is about 0.0017.
  const double sine = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
  if (sine < std::sin(kParallelDegrees * std::numbers::pi / 180.))
    return "the up direction is along the sight (give one across it)";
  // One axis that moves is enough. With an eye at 1000000 on the axis of sight, floats are 0.0625
  // apart there, so a focus of 0.01 rounds back to the eye and is refused.
  bool apart = false;
  for (int i = 0; i < 3; ++i)
    apart = apart || static_cast<float>(double{origin[i]} + s[i] * double{focus}) != origin[i];
  if (!apart) return "the focus distance is too short: the point looked at is the eye itself";
  return {};
}

void CameraPose::ApplyTo(NUV3DViewpoint& viewpoint) const {
  NUVViewpointAccess::SetCamera(viewpoint, NUVMathPointf(origin[0], origin[1], origin[2]),
                                NUVMathDirectionf(sight[0], sight[1], sight[2]),
                                NUVMathDirectionf(up[0], up[1], up[2]), focus);
}

CameraPose CameraPose::Of(const model::Camera& camera) {
  CameraPose pose;
  for (int i = 0; i < 3; ++i) {
    pose.origin[i] = camera.origin[i];
    pose.sight[i] = camera.sight[i];
    pose.up[i] = camera.up[i];
  }
  pose.focus = camera.focus;
  return pose;
}

}  // namespace nuvhost

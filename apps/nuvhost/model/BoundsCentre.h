#pragma once

#include <cmath>
#include <glm/common.hpp>
#include <glm/vec3.hpp>
#include <limits>

#include "model/Scene.h"

namespace nuvhost::model {

// The centre of the bounds of the points given that a scene can place (see Takes), in double
// (the origin when there are none): what a model is moved by before its positions become floats.
class BoundsCentre {
 public:
  // Whether a point of a model's file can be drawn: finite and within Scene::kFarthest on every
  // axis. One that is not is left out, with what uses it; taken into the bounds, it would move
  // every other point out of the float range, or out of any view that frames them.
  static bool Takes(const glm::dvec3& p) {
    const double farthest = Scene::kFarthest;
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) &&
           std::fabs(p.x) <= farthest && std::fabs(p.y) <= farthest && std::fabs(p.z) <= farthest;
  }
  // A position that a scene leaves out, with the triangles, points and segments that use it.
  static constexpr float kLeftOut = std::numeric_limits<float>::quiet_NaN();

  void Add(const glm::dvec3& p) {
    if (!Takes(p)) return;
    lo_ = glm::min(lo_, p);
    hi_ = glm::max(hi_, p);
  }
  glm::dvec3 Centre() const { return lo_.x <= hi_.x ? (lo_ + hi_) * 0.5 : glm::dvec3(0.0); }

 private:
  glm::dvec3 lo_{std::numeric_limits<double>::infinity()};
  glm::dvec3 hi_{-std::numeric_limits<double>::infinity()};
};

}  // namespace nuvhost::model

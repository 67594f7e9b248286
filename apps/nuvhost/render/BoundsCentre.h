#pragma once

#include <cmath>
#include <glm/common.hpp>
#include <glm/vec3.hpp>
#include <limits>

namespace nuvhost::render {

// The centre of the bounds of the finite points given, in double (the origin when there are
// none): what a model is moved by before its positions become floats.
class BoundsCentre {
 public:
  void Add(const glm::dvec3& p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    lo_ = glm::min(lo_, p);
    hi_ = glm::max(hi_, p);
  }
  glm::dvec3 Centre() const { return lo_.x <= hi_.x ? (lo_ + hi_) * 0.5 : glm::dvec3(0.0); }

 private:
  glm::dvec3 lo_{std::numeric_limits<double>::infinity()};
  glm::dvec3 hi_{-std::numeric_limits<double>::infinity()};
};

}  // namespace nuvhost::render

#include "window/OrbitControls.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/vec3.hpp>
#include <limits>

namespace nuvhost {

namespace {

using glm::vec3;

constexpr float kPi = 3.14159265358979f;
// How close to the pole an orbit goes, in radians.
constexpr float kPoleMargin = 0.02f;
// The least focus distance: any positive one, for a model may be of any size.
constexpr float kLeastFocus = std::numeric_limits<float>::min();

vec3 Vec(const float (&v)[3]) {
  return {v[0], v[1], v[2]};
}

void Put(const vec3& v, float (&out)[3]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

vec3 Target(const CameraPose& pose) {
  return Vec(pose.origin) + glm::normalize(Vec(pose.sight)) * pose.focus;
}

// The fourth component is 0, so v turns as a direction; the angle is in radians.
vec3 Rotated(const vec3& v, const vec3& axis, float angle) {
  return vec3(glm::rotate(glm::mat4(1.0f), angle, axis) * glm::vec4(v, 0.0f));
}

}  // namespace

OrbitControls::OrbitControls(const float (&up)[3], float fieldOfViewDegrees)
    : up_{up[0], up[1], up[2]}, fieldOfView_(fieldOfViewDegrees) {}

CameraPose OrbitControls::Orbit(const CameraPose& pose, float dx, float dy,
                                float viewHeight) const {
  const vec3 up = glm::normalize(Vec(up_));
  const vec3 target = Target(pose);
  vec3 sight = glm::normalize(Vec(pose.sight));
  // In a view 600 pixels high, a drag of 300 turns by 90 degrees. The lower bound of 1 keeps a
  // view without height from dividing by zero.
  const float perPixel = kPi / std::max(viewHeight, 1.0f);
  // Dragging right turns the scene right under the camera: the camera goes left round it.
  sight = Rotated(sight, up, -dx * perPixel);
  // Up and down within the pole's margins, measured from the up direction.
  const float polar = std::acos(std::clamp(glm::dot(-sight, up), -1.0f, 1.0f));
  const float wanted = std::clamp(polar - dy * perPixel, kPoleMargin, kPi - kPoleMargin);
  vec3 right = glm::cross(sight, up);
  // Looking straight along the up direction leaves no sideways direction to derive from it, so the
  // camera's own up serves instead.
  if (glm::length(right) < 1e-6f) right = glm::cross(sight, Vec(pose.up));
  right = glm::normalize(right);
  sight = Rotated(sight, right, polar - wanted);
  CameraPose moved = pose;
  Put(sight, moved.sight);
  Put(target - sight * pose.focus, moved.origin);
  Put(glm::normalize(glm::cross(right, sight)), moved.up);
  return moved;
}

CameraPose OrbitControls::Pan(const CameraPose& pose, float dx, float dy, float viewHeight) const {
  const vec3 sight = glm::normalize(Vec(pose.sight));
  vec3 right = glm::cross(sight, Vec(pose.up));
  // With sight and up parallel there is no plane to slide in, and normalizing would divide by
  // zero.
  if (glm::length(right) < 1e-6f) return pose;
  right = glm::normalize(right);
  const vec3 up = glm::normalize(glm::cross(right, sight));
  // The world's size of a pixel at the point looked at.
  const float pixel =
      2.0f * pose.focus * std::tan(fieldOfView_ * kPi / 360.0f) / std::max(viewHeight, 1.0f);
  // The eye moves against the drag, so the scene appears to move with it; dy counts downwards.
  const vec3 shift = (-right * dx + up * dy) * pixel;
  CameraPose moved = pose;
  Put(Vec(pose.origin) + shift, moved.origin);
  return moved;
}

CameraPose OrbitControls::Zoom(const CameraPose& pose, float steps) const {
  const vec3 target = Target(pose);
  const vec3 sight = glm::normalize(Vec(pose.sight));
  CameraPose moved = pose;
  moved.focus = std::max(pose.focus * std::pow(0.9f, steps), kLeastFocus);
  Put(target - sight * moved.focus, moved.origin);
  return moved;
}

CameraPose OrbitControls::Frame(const CameraPose& pose, const float (&centre)[3],
                                float radius) const {
  const vec3 sight = glm::normalize(Vec(pose.sight));
  CameraPose moved = pose;
  moved.focus = std::max(radius / std::sin(fieldOfView_ * kPi / 360.0f), kLeastFocus);
  Put(Vec(centre) - sight * moved.focus, moved.origin);
  return moved;
}

}  // namespace nuvhost

#include "render/StudioEnvironment.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace nuvhost::render {

namespace {

// A soft round light: full inside `inner` (cosine of its half angle), fading out to `outer`.
float Softbox(const glm::vec3& direction, const glm::vec3& towards, float inner, float outer) {
  return glm::smoothstep(outer, inner, glm::dot(direction, glm::normalize(towards)));
}

}  // namespace

glm::vec3 StudioEnvironment::Radiance(const glm::vec3& direction) {
  const glm::vec3 d = glm::normalize(direction);
  // The room: a dim floor, a lighter horizon and a bright ceiling, all neutral (white stays
  // white), so that metals show a horizon line as they do in a studio.
  const float up = d.y;
  const glm::vec3 floor(0.08f), horizon(0.32f), ceiling(0.50f);
  glm::vec3 radiance = up < 0.0f ? glm::mix(horizon, floor, glm::smoothstep(0.0f, 0.35f, -up))
                                 : glm::mix(horizon, ceiling, glm::smoothstep(0.0f, 0.7f, up));
  radiance += glm::vec3(6.5f) * Softbox(d, {-0.55f, 0.75f, 0.65f}, 0.96f, 0.86f);
  radiance += glm::vec3(1.15f) * Softbox(d, {0.9f, 0.25f, 0.35f}, 0.90f, 0.70f);
  radiance += glm::vec3(3.0f) * Softbox(d, {0.25f, 0.45f, -0.85f}, 0.985f, 0.95f);
  return radiance;
}

}  // namespace nuvhost::render

/*
 * Turns the scene axes given to Place into eye-space directions for the two lights, and those into
 * halfway vectors.
 */
#include "render/StudioLights.h"

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

namespace nuvhost::render {

void StudioLights::Place(const glm::vec3& up, const glm::vec3& front, const glm::vec3& right) {
  // Neither sum is of unit length in general; EyeDirections normalises them after the turn.
  key_ = up * 1.0f + front * 0.7f - right * 0.5f;
  fill_ = right * 0.7f + up * 0.4f - front * 0.6f;
}

std::array<glm::vec3, 2> StudioLights::EyeDirections(const glm::mat4& view, bool withCamera) const {
  if (withCamera)
    return {glm::vec3(0.0f, 0.0f, 1.0f), glm::normalize(glm::vec3(-0.5f, 0.8f, 0.7f))};
  // The upper 3x3 part leaves out the view's translation, which must not shift a direction.
  const glm::mat3 turn(view);
  return {glm::normalize(turn * fill_), glm::normalize(turn * key_)};
}

std::array<glm::vec3, 2> StudioLights::Halfway(const std::array<glm::vec3, 2>& directions) {
  std::array<glm::vec3, 2> halfway{};
  for (std::size_t i = 0; i < directions.size(); ++i) {
    const glm::vec3 sum = directions[i] + glm::vec3(0.0f, 0.0f, 1.0f);
    // A light straight behind the surface's eye has no halfway: any will do, it lights nothing.
    halfway[i] = glm::length(sum) > 1e-6f ? glm::normalize(sum) : glm::vec3(0.0f, 1.0f, 0.0f);
  }
  return halfway;
}

}  // namespace nuvhost::render

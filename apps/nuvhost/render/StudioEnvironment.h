#pragma once

#include <glm/vec3.hpp>

namespace nuvhost::render {

// The built-in studio environment, made by code (no file): a neutral gradient from a dim floor
// to a bright ceiling, with three soft area lights as a product photographer sets them: a
// broad key above, in front and to the left, a weaker, broader fill from the right, and a
// narrow rim from behind. Directions are in the environment's frame: +Y up, +Z towards the
// viewer of the model's front, +X to the viewer's right. Linear light.
class StudioEnvironment {
 public:
  static glm::vec3 Radiance(const glm::vec3& direction);
};

}  // namespace nuvhost::render

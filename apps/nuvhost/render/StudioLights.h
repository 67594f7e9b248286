#pragma once

#include <array>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace nuvhost::render {

// The two lights of the technical view, in linear light: a fill and a key, over a little
// ambient. They either go with the camera (the model seems to turn under fixed studio lights)
// or stay in the scene (the camera goes round a lit scene), placed from the scene's axes.
class StudioLights {
 public:
  static constexpr int kFill = 0, kKey = 1;
  static constexpr std::array<glm::vec3, 2> kColour = {glm::vec3(0.50f, 0.50f, 0.50f),
                                                       glm::vec3(0.95f, 0.95f, 0.92f)};
  static constexpr glm::vec3 kAmbient = glm::vec3(0.05f);
  // A modest white highlight's strength against the diffuse (its tightness is the shader's).
  static constexpr float kSpecular = 0.12f;

  // In the scene, the key from above, in front and to the left of the start view; the fill
  // from behind, to the right and a little above.
  void Place(const glm::vec3& up, const glm::vec3& front, const glm::vec3& right);
  // Unit directions towards the fill and the key as the eye sees them, for the view (world to
  // eye). With the camera the fill shines from the eye and the key keeps its place seen from
  // it (above, to the left).
  std::array<glm::vec3, 2> EyeDirections(const glm::mat4& view, bool withCamera) const;
  // The unit vectors halfway between each of those and the eye, seen as far off (along +Z).
  static std::array<glm::vec3, 2> Halfway(const std::array<glm::vec3, 2>& directions);

 private:
  glm::vec3 fill_ = glm::vec3(0.7f, 0.6f, 0.4f);
  glm::vec3 key_ = glm::vec3(-0.5f, -0.7f, 1.0f);
};

}  // namespace nuvhost::render

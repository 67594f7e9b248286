#pragma once

#include <span>
#include <string>
#include <string_view>

#include "model/Camera.h"

class NUV3DViewpoint;

namespace nuvhost {

// A camera as the command line and scripts give it: origin, sight and up directions, and the
// focus distance (how far along the sight the point looked at lies).
struct CameraPose {
  float origin[3] = {0.f, 0.f, 0.f};
  float sight[3] = {0.f, 1.f, 0.f};
  float up[3] = {0.f, 0.f, 1.f};
  float focus = 1.f;

  // A three-quarter view of the built-in scene: from (8, -8, 6) at (0, 0, 0.5), Z up.
  static CameraPose Default();

  // Ten numbers: OX OY OZ SX SY SZ UX UY UZ FOCUS. Answers an empty text and fills `pose`, or
  // says what is wrong (a word that is not a number, a null direction, a focus not above 0).
  static std::string Parse(std::span<const std::string> words, CameraPose& pose);

  // What leaves the view of a start camera undefined, or an empty text: an up direction within
  // kParallelDegrees of the sight (or against it), which gives the camera no roll to keep, or
  // a focus so short that the point looked at is the eye itself.
  std::string Unusable() const;
  static constexpr double kParallelDegrees = 0.1;

  // The pose of a renderer's camera.
  static CameraPose Of(const model::Camera& camera);

  // Sets the whole camera of `viewpoint` at once, outside any update, telling no observer.
  void ApplyTo(NUV3DViewpoint& viewpoint) const;
};

}  // namespace nuvhost

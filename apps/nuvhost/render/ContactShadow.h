#pragma once

#include <glm/vec3.hpp>
#include <memory>
#include <string>

#include "render/VertexArray.h"

namespace nuvhost::render {

struct GlFunctions;
class ShaderProgram;

// A soft contact shadow of the model on the ground: the model's height above the ground seen
// from below (orthographic, into a small texture, the nearest point winning), blurred, and
// drawn as black of that darkness on a square of the ground under the model, darkest where
// the model is closest. It needs no light and no shadow map, and as the model stays where it
// is in the world it is captured once a scene and placing: a frame only draws the square. The
// ground itself stays unseen. Needs the GL context it was made in current for every call and
// when it goes.
class ContactShadow {
 public:
  explicit ContactShadow(const GlFunctions& gl);
  ~ContactShadow();
  ContactShadow(const ContactShadow&) = delete;
  ContactShadow& operator=(const ContactShadow&) = delete;

  // Lays the shadow's square on the ground (at `ground` along upAxis, the up side by upSign)
  // under the model's bounds; the next frame with a shadow captures it again.
  void Place(int upAxis, float upSign, float ground, const glm::vec3& min, const glm::vec3& max);
  bool Stale() const { return stale_; }
  // The square's corners, for the depth range.
  const glm::vec3& Min() const { return min_; }
  const glm::vec3& Max() const { return max_; }

  // Capturing: Begin sets the GL up to take the model's triangles (position at attribute 0),
  // which the caller then draws; End blurs them and puts back the framebuffer and viewport
  // that were bound. False, with error set, when a program does not build or the GL cannot
  // give a framebuffer (Begin then leaves nothing to End).
  bool BeginCapture(std::string& error);
  void EndCapture();
  // Draws the shadow for the view; with a transparent background the frame takes its alpha
  // over black, else it darkens the background.
  bool Draw(const float* viewProjection, bool transparentBackground, std::string& error);

 private:
  bool Build(std::string& error);
  void Blur(int from, float dx, float dy);

  const GlFunctions& gl_;
  std::unique_ptr<ShaderProgram> capture_, blur_, ground_;
  unsigned textures_[2] = {0, 0};  // the capture, and the blur's other half
  unsigned framebuffers_[2] = {0, 0};
  VertexArray quad_;
  unsigned emptyArray_ = 0;  // for the blur's triangle, made from its corners' numbers
  float projection_[16] = {};
  bool stale_ = true;
  bool failed_ = false;
  int savedFramebuffer_ = 0;
  int savedViewport_[4] = {0, 0, 0, 0};
  glm::vec3 min_{0.0f}, max_{0.0f};
};

}  // namespace nuvhost::render

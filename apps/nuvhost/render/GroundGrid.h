#pragma once

#include <glm/vec3.hpp>
#include <memory>
#include <string>

#include "render/VertexArray.h"

namespace nuvhost::render {

struct GlFunctions;
class ShaderProgram;

// The ground of the technical look: a grid of lines under the model, fading with distance so
// that it reads as an endless plane from near and far. Each line is a long quad a few pixels
// wide on screen, inside which the fragment shader draws the line from the derivatives of the
// place on the plane (grid.frag): a software GL shades only the pixels near lines, where one
// quad under the whole plane would have it shade every pixel of the ground. Minor lines reach
// half as far as the major ones, each family fading out before its ends. Drawn after the opaque
// model, depth tested, without writing depth. Needs the GL context it was made in current for
// every call and when it goes.
class GroundGrid {
 public:
  explicit GroundGrid(const GlFunctions& gl);
  ~GroundGrid();
  GroundGrid(const GroundGrid&) = delete;
  GroundGrid& operator=(const GroundGrid&) = delete;

  // Lays the grid on the plane at `ground` along upAxis (0 X, 1 Y, 2 Z), under a model of this
  // centre and radius: lines a round step apart (1, 2 or 5 times a power of ten), through whole
  // multiples of it in world coordinates.
  void Place(int upAxis, float ground, const glm::vec3& centre, float radius);
  // The corners of the quad, for the depth range.
  const glm::vec3& Min() const { return min_; }
  const glm::vec3& Max() const { return max_; }
  float Step() const { return step_; }

  // Draws the grid for the view into a frame of this size whose near plane is that far; false,
  // with error set, when its program does not build.
  bool Draw(const float* viewProjection, int width, int height, float nearPlane,
            std::string& error);

 private:
  const GlFunctions& gl_;
  std::unique_ptr<ShaderProgram> program_;
  VertexArray lines_;
  float centre_[3] = {0.0f, 0.0f, 0.0f};  // the ground under the model's centre
  float fade_[2] = {1.0f, 1.0f};          // cells: the minor lines', the major ones'
  int cornerCount_ = 0;
  float step_ = 1.0f;
  glm::vec3 min_{0.0f}, max_{0.0f};
};

}  // namespace nuvhost::render

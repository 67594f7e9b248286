#pragma once

#include <glm/mat4x4.hpp>
#include <memory>
#include <string>
#include <vector>

#include "render/VertexArray.h"

namespace nuvhost::render {

struct GlFunctions;
class ShaderProgram;

// The world axes as a small gizmo in the top right corner of the frame: X red, Y green, Z
// blue, each a shaft from the gizmo's centre to a disc with its letter, turned as the view
// turns, the axes pointing away drawn first. Its shapes are made in pixels for each frame (a
// few dozen corners). Needs the GL context it was made in current for every call and when it
// goes.
class AxisGizmo {
 public:
  explicit AxisGizmo(const GlFunctions& gl);
  ~AxisGizmo();
  AxisGizmo(const AxisGizmo&) = delete;
  AxisGizmo& operator=(const AxisGizmo&) = delete;

  // The square it takes in a frame of this size, in pixels from the bottom left: x, y, side.
  struct Square {
    float x, y, side;
  };
  static Square Placed(int width, int height);

  // Draws it for the view (world to eye) into a frame of this size; false, with error set,
  // when its program does not build.
  bool Draw(const glm::mat4& view, int width, int height, std::string& error);

 private:
  struct Corner {
    float pixel[2];
    unsigned char colour[4];
  };
  const GlFunctions& gl_;
  std::unique_ptr<ShaderProgram> program_;
  VertexArray shapes_;
  std::vector<Corner> corners_;
};

}  // namespace nuvhost::render

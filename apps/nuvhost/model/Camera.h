#pragma once

namespace nuvhost::model {

// The main 3D viewpoint as the viewer holds it: the eye, the direction it looks in, which way is
// up, and how far ahead the point looked at (the target) lies.
struct Camera {
  float origin[3] = {0.0f, 0.0f, 0.0f};
  float sight[3] = {0.0f, 1.0f, 0.0f};
  float up[3] = {0.0f, 0.0f, 1.0f};
  float focus = 1.0f;
};

}  // namespace nuvhost::model

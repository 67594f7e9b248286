#pragma once

#include "core/CameraPose.h"

namespace nuvhost {

// What the mouse does to the view's camera, as a 3D viewer's user expects: a drag orbits about
// the point looked at (the focus distance along the sight), a pan slides eye and point together
// across the view, the wheel comes closer or goes away, and framing looks at a sphere from the
// sight kept. Distances on screen are in window pixels of a view `viewHeight` high.
class OrbitControls {
 public:
  // up: the scene's up direction, about which a horizontal drag turns.
  OrbitControls(const float (&up)[3], float fieldOfViewDegrees);

  // A drag of dx, dy pixels: 180 degrees across the view's height; the camera never goes over
  // the pole.
  CameraPose Orbit(const CameraPose& pose, float dx, float dy, float viewHeight) const;
  // The point under the cursor follows it.
  CameraPose Pan(const CameraPose& pose, float dx, float dy, float viewHeight) const;
  // steps > 0 comes closer (a tenth of the distance a step), never through the point.
  CameraPose Zoom(const CameraPose& pose, float steps) const;
  // Looks at centre along the present sight, from where a sphere of radius fills the view.
  CameraPose Frame(const CameraPose& pose, const float (&centre)[3], float radius) const;

 private:
  float up_[3];
  float fieldOfView_;  // degrees
};

}  // namespace nuvhost

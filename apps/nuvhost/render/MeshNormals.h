#pragma once

#include <span>

#include "render/Scene.h"

namespace nuvhost::render {

// Normals of a triangle soup (three corners a triangle, counter-clockwise seen from the front)
// worked out from its winding, in time linear in the number of triangles.
class MeshNormals {
 public:
  // Where two faces meet at a sharper angle than this, the edge stays sharp.
  static constexpr float kCreaseDegrees = 60.0f;

  // Sets every corner's normal. Corners at the same position are welded; round each welded
  // point the triangles fall into groups whose faces lie within the crease angle of the group's
  // first face, and each corner takes the area-weighted mean of its group's face normals. A
  // triangle with no area gets a zero normal.
  static void Smooth(std::span<Vertex> corners, float creaseDegrees = kCreaseDegrees);

  // True when, for more than half of the triangles with area, the mean of the normals stored at
  // the corners points against the face the winding gives (or is zero): stored normals that
  // would light the model from inside.
  static bool AgainstWinding(std::span<const Vertex> corners);
};

}  // namespace nuvhost::render

#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/Scene.h"

namespace nuvhost::model {

// Normals of a triangle soup (three corners a triangle, counter-clockwise seen from the front)
// worked out from its winding, in time linear in the number of triangles.
class MeshNormals {
 public:
  // Where two faces meet at a sharper angle than this, the edge stays sharp.
  static constexpr float kCreaseDegrees = 60.0f;

  // Sets the normal of every corner of the triangles `indices` gives (three a triangle, into
  // `vertices`). Corners at the same position are welded; round each welded point the
  // triangles fall into groups whose faces lie within the crease angle of the group's first
  // face, and each corner takes the area-weighted mean of its group's face normals. A vertex
  // that more than one group takes is copied (at the end of `vertices`, the indices moved to
  // the copies), so a smooth mesh keeps its vertices and a sharp edge gets two. A triangle with
  // no area gets a zero normal.
  static void Smooth(std::vector<Vertex>& vertices, std::span<std::uint32_t> indices,
                     float creaseDegrees = kCreaseDegrees);
  // The same for a triangle soup (three corners a triangle, each its own vertex).
  static void Smooth(std::span<Vertex> corners, float creaseDegrees = kCreaseDegrees);

  // True when, for more than half of the triangles with area, the mean of the normals stored at
  // the corners points against the face the winding gives (or is zero): stored normals that
  // would light the model from inside.
  static bool AgainstWinding(std::span<const Vertex> vertices,
                             std::span<const std::uint32_t> indices);
  static bool AgainstWinding(std::span<const Vertex> corners);
};

}  // namespace nuvhost::model

#pragma once

#include <cstdint>
#include <vector>

#include "model/Scene.h"

namespace nuvhost::model {

// A coarser copy of a large mesh, for views in which its triangles are finer than the image's
// samples: drawing millions of triangles that each cover a fraction of a sample costs a
// software GL a frame's time over and gives the same picture as far fewer. The corners are
// gathered in cells of a grid (apart by which way they face, so that the two sides of a thin
// wall and the faces of a sharp edge stay apart); each gathering becomes one vertex, at the
// mean of their positions, normals and colours, and a triangle whose corners fall in fewer
// than three gatherings, or in the same three as one already kept, is left out. No point moves
// further than a cell's diagonal.
class DetailLevel {
 public:
  // Built only for meshes of at least this many triangles: smaller ones draw fast as they are.
  static constexpr std::size_t kMinTriangles = 200000;

  // The copy of the scene's triangles for cells of side `cell`, or false (and nothing) when
  // there is none worth drawing: a textured scene (texture coordinates do not average), a
  // mesh below kMinTriangles, a cell that is not positive or too small for the grid, or a
  // copy with more than half the triangles.
  static bool Build(const Scene& scene, float cell, std::vector<Vertex>& vertices,
                    std::vector<std::uint32_t>& indices);

  // The side of a cell that stays below the spacing of the samples (half a pixel) of a view
  // `height` pixels high with a vertical field of view of `fieldOfView` degrees, at `distance`
  // from the eye; 0 when the distance is not positive.
  static float CellFor(float distance, float fieldOfView, int height);
};

}  // namespace nuvhost::model

#pragma once

#include <string>

#include "model/Scene.h"

namespace nuvhost::model {

// A PLY file (ASCII, or binary of either byte order) for a build without the general importer
// (the web page's): its vertices (x, y, z; nx, ny, nz; red, green, blue) and faces (polygons in
// fans), or its vertices as a point cloud when it has no faces; other elements are passed
// over. The file's normals are kept where they agree with the winding; Y up, centred on the
// middle of the bounds.
class PlyReader {
 public:
  // Replaces scene and gives true, or leaves it alone and gives false with error, one line
  // naming the file and what is wrong with it.
  static bool Read(const std::string& path, Scene& scene, std::string& error,
                   std::string* warning = nullptr);
};

}  // namespace nuvhost::model

#pragma once

#include <string>

#include "model/Scene.h"

namespace nuvhost::model {

// An OBJ file with its MTL materials, for a build without the general importer (the web
// page's), where our own ObjReader leaves such files: triangles (polygons in fans) in their
// material's diffuse colour, with its diffuse texture (map_Kd) where the file names one that is
// found (TexturePath) and read, and the file's normals where they agree with the winding; Y up,
// centred on the middle of the bounds. Reads with Debian's tinyobjloader.
class ObjMaterialReader {
 public:
  // Replaces scene and gives true, or leaves it alone and gives false with error, one line
  // naming the file. Textures that cannot be read are named in warning, their triangles left in
  // the material's colour; larger ones are reduced to textureSide.
  static bool Read(const std::string& path, Scene& scene, std::string& error, std::string* warning,
                   int textureSide);
};

}  // namespace nuvhost::model

#pragma once

#include <string>

#include "model/Scene.h"

namespace nuvhost::model {

// Reads a mesh file (OBJ, STL, PLY, glTF and whatever else the importer knows) into a scene:
// every triangle, segment and point of every mesh, placed by the file's node transforms, with
// the material's colour (times its base-colour texture) or the vertex colours. The up axis is the
// file's own: the one it declares, else Z for the formats of CAD and 3D printing (STL, 3MF, AMF),
// else Y, the convention of the others.
// A skinned mesh is placed by its bones instead, in its bind pose.
class ModelLoader {
 public:
  // Replaces scene and gives true, or leaves scene alone and gives false with error, one line
  // naming the file.
  // A texture that cannot be read leaves its triangles in the material's colour, and one line
  // naming the file and the textures in warning (else empty), when it is given. Textures
  // larger than textureSide either way are reduced to it. Vertices that are not finite or lie
  // beyond Scene::kFarthest are left out, with what uses them, and the warning's line says how
  // many.
  static bool Load(const std::string& path, Scene& scene, std::string& error,
                   std::string* warning = nullptr, int textureSide = Texture::kMaxSide);
  // Gives true when path names a regular file that can be opened, else false with error. Opens
  // nothing but regular files, and without blocking.
  static bool CheckFile(const std::string& path, std::string& error);
};

}  // namespace nuvhost::model

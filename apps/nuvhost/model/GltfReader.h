#pragma once

#include <string>

#include "model/Scene.h"

namespace nuvhost::model {

// Reads a glTF 2.0 model, a .gltf with its buffers and images (embedded as data URIs, or files
// beside it) or a .glb, into a scene, Y up: the default scene's nodes (else the first scene's)
// with their transforms, skinned meshes in the pose their joints' nodes give, morph targets at
// their default weights; triangles (strips and fans too), lines and points; normals where the
// file gives them and agree with the winding, else worked out; the base colour factor times
// COLOR_0 and its texture; meshes compressed with KHR_draco_mesh_compression or
// EXT_meshopt_compression decoded first. The model is centred on the bounds of what is drawn, in
// double. Every reference in the file is checked before it is followed, so that damaged or hostile
// files end in an error rather than a crash or a runaway allocation.
class GltfReader {
 public:
  // Replaces scene and gives true, or leaves it alone and gives false with error, one line naming
  // the file and what in it is wrong (the accessor, node or extension). A texture that cannot be
  // read leaves its triangles in the material's colour, with one line naming the file and the
  // textures in warning (else empty), when it is given. Textures larger than textureSide either
  // way are reduced to it. Vertices that are not finite or lie beyond Scene::kFarthest where the
  // nodes put them are left out, with what uses them, and the warning's line says how many.
  static bool Read(const std::string& path, Scene& scene, std::string& error,
                   std::string* warning = nullptr, int textureSide = Texture::kMaxSide);
};

}  // namespace nuvhost::model

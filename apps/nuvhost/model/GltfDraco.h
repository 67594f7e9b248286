#pragma once

#include "model/TinyGltf.h"

namespace nuvhost::model {

// KHR_draco_mesh_compression: primitives whose attributes and indices are one Draco-coded
// buffer view. Each is decoded into a buffer of its own, and the primitive given new accessors
// on it (in the types its own accessors declare), before anything reads them. Builds without
// Draco (NUV_HAVE_DRACO unset) refuse such a primitive in one line.
class GltfDraco {
 public:
  static constexpr const char* kName = "KHR_draco_mesh_compression";
  // Whether this build decodes the extension.
  static bool Available();

  // Throws std::runtime_error naming the mesh, its primitive and the extension: data that does
  // not decode, an attribute it lacks, or accessors whose counts differ from what it holds
  // (checked before the decoded attributes are copied out).
  static void Decode(tinygltf::Model& model);
};

}  // namespace nuvhost::model

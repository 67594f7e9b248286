#pragma once

#include <vector>

namespace nuvhost::model {

// What tinygltf refuses in files that use compressed meshes, changed in the JSON before it reads
// them: a buffer that has no URI and that EXT_meshopt_compression marks as a fallback (it holds
// no data; the views on it are unpacked into buffers of their own) is given a one-byte data URI,
// and the indices accessor of a KHR_draco_mesh_compression primitive, which has no view, is
// moved into the extension's object as "indices".
class GltfPlaceholders {
 public:
  // `file`: a .gltf's text or a .glb, changed in place; one that uses neither extension, or whose
  // JSON does not parse, is left as it is.
  static void Apply(std::vector<unsigned char>& file);
};

}  // namespace nuvhost::model

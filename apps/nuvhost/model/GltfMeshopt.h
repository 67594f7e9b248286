#pragma once

#include <cstddef>
#include <vector>

#include "model/TinyGltf.h"

namespace nuvhost::model {

// EXT_meshopt_compression: buffer views whose bytes are packed by meshoptimizer's codecs into
// another buffer, unpacked into buffers of their own before any accessor reads them. The buffer
// that holds a view's uncompressed place may have no data at all (a fallback for readers without
// the extension), and then no URI, which tinygltf refuses: GltfPlaceholders gives it one first.
class GltfMeshopt {
 public:
  static constexpr const char* kName = "EXT_meshopt_compression";

  // Unpacks every view the extension compresses into a new buffer and points the view at it.
  // Throws std::runtime_error naming the view and the extension: a view whose data does not
  // decode, or that claims more elements than its compressed bytes can hold (checked before
  // anything is allocated).
  static void Decode(tinygltf::Model& model);
};

}  // namespace nuvhost::model

#pragma once

// tinygltf as our glTF reader takes it: JSON and buffers only. Images are decoded by
// TextureReader, and only those a material draws with; files are read through GltfFiles alone,
// which keeps them inside the model's folder (tinygltf's own file access would expand a path by
// the shell's word rules and read from anywhere). Every unit that includes tinygltf includes it
// through this header, so that all see the same options.
#include "model/TinyGltfName.h"

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#include <tiny_gltf.h>

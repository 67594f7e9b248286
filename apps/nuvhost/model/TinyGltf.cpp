// tinygltf's code, compiled once with the options of TinyGltf.h. Without its own file access it
// still writes files through streams it does not include itself.
#include <fstream>

#define TINYGLTF_IMPLEMENTATION
#include "model/TinyGltf.h"

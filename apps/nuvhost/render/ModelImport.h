#pragma once

#include <cstdint>
#include <string>

#include "render/Scene.h"

namespace nuvhost::render {

// What an import may take before it is stopped.
struct ImportLimits {
  double seconds = 60.0;
  // Memory the import may take beyond what the host already holds, in MiB.
  std::uint64_t memoryMb = DefaultMemoryMb();

  // Half the machine's memory.
  static std::uint64_t DefaultMemoryMb();
};

// Reads a model file as ModelLoader does, but in a child process: the importer hangs, aborts or
// grows without bound on some damaged files, and none of that may take the host with it. The
// child hands the triangles back over a pipe; the host checks every size it is told against
// what it allows and builds the scene itself. A child that runs past the time limit or grows
// past the memory limit is killed.
class ModelImport {
 public:
  // Replaces scene and gives true, or leaves scene alone and gives false with error, one line
  // naming the file: the loader's own message, or what became of the importer.
  // The loader's warning (textures that cannot be read), if any, goes to warning when given.
  static bool Load(const std::string& path, const ImportLimits& limits, Scene& scene,
                   std::string& error, std::string* warning = nullptr);
};

}  // namespace nuvhost::render

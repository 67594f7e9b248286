#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "model/Scene.h"

namespace nuvhost::model {

// How far an import has come: the importer reading the file, then making the meshes, then
// the scene coming back.
struct ImportProgress {
  std::uint64_t fileBytes = 0;    // the model file's size
  std::uint64_t bytesRead = 0;    // what the importer has read so far
  std::uint64_t answerBytes = 0;  // of the scene sent back so far
  std::uint64_t answerTotal = 0;  // its whole size, 0 until known

  // One line for a terminal: "PATH: reading 12.5 of 160.0 MB", "PATH: making the meshes",
  // "PATH: receiving 3.1 of 432.0 MB".
  std::string Line(const std::string& path) const;
};

// What an import may take before it is stopped.
struct ImportLimits {
  double seconds = 60.0;
  // Memory the import may take beyond what the host already holds, in MiB.
  std::uint64_t memoryMb = DefaultMemoryMb();

  // Half the machine's memory.
  static std::uint64_t DefaultMemoryMb();

  // The largest side the textures may keep, reduced in the import: what the output can show.
  int textureSide = Texture::kMaxSide;
  // That of an output of width x height pixels: twice its longer side, and at least 2048 (a
  // texture seen close up, or the window made larger), at most Texture::kMaxSide.
  static int TextureSideFor(int width, int height);

  // Told how far the import has come, every few tens of milliseconds while it runs; unset for
  // nothing.
  std::function<void(const ImportProgress&)> onProgress;
  // Asked as often while the import runs: true stops it, its child ended, with the error
  // "PATH: loading cancelled"; unset for never.
  std::function<bool()> cancelled;
};

// Reads a model file as ModelLoader does, but in a child process: the importer hangs, aborts or
// grows without bound on some damaged files, and none of that may take the host with it. The
// child hands the triangles back over a pipe; the host checks every size it is told against
// what it allows and builds the scene itself. A child that runs past the time limit or grows
// past the memory limit is killed; an answer that would take the host past the memory limit
// (the textures counted with the GL's copies and mipmaps) is refused in the same words.
class ModelImport {
 public:
  // Replaces scene and gives true, or leaves scene alone and gives false with error, one line
  // naming the file: the loader's own message, or what became of the importer.
  // The loader's warning (textures that cannot be read, vertices left out), if any, goes to
  // warning when given.
  static bool Load(const std::string& path, const ImportLimits& limits, Scene& scene,
                   std::string& error, std::string* warning = nullptr);
};

}  // namespace nuvhost::model

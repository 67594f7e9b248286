// Our PLY reader on any bytes, written to a .ply file and read: whatever the file, the reader
// gives a scene or one line naming the file; a scene has something to draw and every index
// names a vertex.
// fuzz-links: nuvhost_render
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "model/PlyReader.h"

namespace {

using nuvhost::model::PlyReader;
using nuvhost::model::Scene;

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "PlyReader: %s\n", what);
  std::abort();
}

const std::string& Path() {
  static const std::string path = nuvfuzz::ScratchFolder("ply-reader-fuzz") + "/input.ply";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  nuvfuzz::WriteFile(Path(), data, size);
  Scene scene;
  std::string error, warning;
  if (!PlyReader::Read(Path(), scene, error, &warning)) {
    Require(error.rfind(Path() + ": ", 0) == 0, "an error that does not name the file");
    Require(error.find('\n') == std::string::npos, "an error of more than one line");
    Require(scene.Empty() && warning.empty(), "a failure that left a scene or a warning");
    return 0;
  }
  Require(error.empty(), "a scene with an error");
  Require(!scene.Empty(), "a scene with nothing to draw");
  Require(scene.Indices().size() % 3 == 0, "not whole triangles");
  for (const std::uint32_t i : scene.Indices())
    Require(i < scene.Vertices().size(), "an index beyond the vertices");
  return 0;
}

// Our glTF reader on any bytes: each input is written as a .glb when its first byte is even, else
// as a .gltf (the rest is the file), beside a small buffer file it may name ("box.bin"), and
// read. Whatever the file, the reader gives a scene or one line naming the file; a scene has
// something to draw, every index naming a vertex and every texture one the scene holds.
// fuzz-links: nuvhost_render
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "model/GltfReader.h"

namespace {

using nuvhost::model::GltfReader;
using nuvhost::model::Scene;

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "GltfReader: %s\n", what);
  std::abort();
}

const std::string& Folder() {
  static const std::string path = [] {
    const std::string& folder = nuvfuzz::ScratchFolder("gltf-reader-fuzz");
    // Three floats a vertex of one triangle, then its three 16-bit indices.
    struct {
      float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
      std::uint16_t indices[4] = {0, 1, 2, 0};
    } const box;
    static_assert(sizeof box == 9 * sizeof(float) + 4 * sizeof(std::uint16_t));
    nuvfuzz::WriteFile(folder + "/box.bin", &box, sizeof box);
    return folder;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 1 << 16) return 0;
  const std::string path = Folder() + (data[0] % 2 == 0 ? "/input.glb" : "/input.gltf");
  nuvfuzz::WriteFile(path, data + 1, size - 1);
  Scene scene;
  std::string error, warning;
  if (!GltfReader::Read(path, scene, error, &warning)) {
    Require(error.rfind(path + ": ", 0) == 0, "an error that does not name the file");
    Require(error.find('\n') == std::string::npos, "an error of more than one line");
    Require(scene.Empty() && warning.empty(), "a failure that left a scene or a warning");
    return 0;
  }
  Require(!scene.Empty(), "a scene with nothing to draw");
  Require(scene.Indices().size() % 3 == 0, "not whole triangles");
  for (const std::uint32_t i : scene.Indices())
    Require(i < scene.Vertices().size(), "an index beyond the vertices");
  for (const auto& v : scene.Vertices())
    Require(v.texture < static_cast<int>(scene.Textures().size()), "a texture the scene has not");
  return 0;
}

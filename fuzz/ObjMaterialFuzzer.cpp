// The reader of OBJ files with MTL materials on any bytes: the input up to its first NUL is the
// OBJ file, the rest its material file (m.mtl, which the OBJ may name with mtllib), both in one
// folder beside a small PNG texture (t.png) a material may name. Whatever the files, the reader
// gives a scene or one line naming the OBJ file; a scene has something to draw, every index
// naming a vertex and every texture one the scene holds.
// fuzz-links: nuvhost_render
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzInput.h"
#include "model/ObjMaterialReader.h"

namespace {

using nuvhost::model::ObjMaterialReader;
using nuvhost::model::Scene;

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "ObjMaterial: %s\n", what);
  std::abort();
}

const std::string& Folder() {
  static const std::string path = [] {
    const std::string& folder = nuvfuzz::ScratchFolder("obj-material-fuzz");
    // A 1x1 opaque red PNG.
    static const unsigned char kPng[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
        0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x08,
        0xd7, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18, 0xdd, 0x8d,
        0xb0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    nuvfuzz::WriteFile(folder + "/t.png", kPng, sizeof kPng);
    return folder;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  const auto* nul = static_cast<const char*>(std::memchr(text, 0, size));
  const std::size_t objSize = nul != nullptr ? static_cast<std::size_t>(nul - text) : size;
  const std::string obj = Folder() + "/input.obj";
  nuvfuzz::WriteFile(obj, text, objSize);
  nuvfuzz::WriteFile(Folder() + "/m.mtl", text + objSize, nul != nullptr ? size - objSize - 1 : 0);
  Scene scene;
  std::string error, warning;
  if (!ObjMaterialReader::Read(obj, scene, error, &warning, 64)) {
    Require(error.rfind(obj + ": ", 0) == 0, "an error that does not name the file");
    Require(error.find('\n') == std::string::npos, "an error of more than one line");
    Require(scene.Empty(), "a failure that left a scene");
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

// Our own STL and OBJ readers on any bytes: each input is written to a file and read, by the STL
// reader when its first byte is even, else by the OBJ reader (the rest is the file). Whatever the
// file, a reader reads it whole or declines it and leaves the mesh empty; what it reads is a mesh
// whose every index names a vertex, in the colour given, with no texture.
// fuzz-links: nuvhost_render
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "model/ObjReader.h"
#include "model/StlReader.h"

namespace {

using nuvhost::model::ObjReader;
using nuvhost::model::ReadMesh;
using nuvhost::model::ReadResult;
using nuvhost::model::StlReader;

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "MeshReader: %s\n", what);
  std::abort();
}

const std::string& Path() {
  static const std::string path = nuvfuzz::ScratchFolder("mesh-reader-fuzz") + "/input";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 1 << 16) return 0;
  const bool stl = data[0] % 2 == 0;
  nuvfuzz::WriteFile(Path(), data + 1, size - 1);
  const glm::vec3 colour(0.25f, 0.5f, 0.75f);
  ReadMesh mesh;
  const ReadResult result =
      stl ? StlReader::Read(Path(), colour, mesh) : ObjReader::Read(Path(), colour, mesh);
  if (result == ReadResult::kDeclined) {
    Require(mesh.vertices.empty() && mesh.indices.empty() && !mesh.fileNormals,
            "a declined file left a mesh");
    return 0;
  }
  Require(!mesh.indices.empty() && mesh.indices.size() % 3 == 0, "not whole triangles");
  Require(!(stl && mesh.fileNormals), "normals from an STL file");
  for (const std::uint32_t i : mesh.indices)
    Require(i < mesh.vertices.size(), "an index beyond the vertices");
  for (const auto& v : mesh.vertices) {
    Require(v.texture == -1 && v.colour[0] == colour.r && v.colour[1] == colour.g &&
                v.colour[2] == colour.b,
            "a vertex not in the colour given, or with a texture");
  }
  return 0;
}

#pragma once

#include <cstdint>
#include <vector>

#include "render/Scene.h"

namespace nuvhost::render {

// A triangle mesh as one of our own readers gives it: each distinct corner once, and three
// indices a triangle (counter-clockwise seen from the front, as the file winds it).
struct ReadMesh {
  // Positions moved by minus the centre of the bounds of all positions (computed in double,
  // before they become floats, so that a model far from the origin keeps its precision);
  // normals as the file gives them, else zero; colour the one given to Read; texture -1.
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  // Every corner took a normal from the file (OBJ "vn"); never for STL.
  bool fileNormals = false;
};

// kDeclined: the file is not the plain case the reader handles exactly as the general importer
// would (or could not be read); the mesh is left empty and the file goes to that importer.
enum class ReadResult { kRead, kDeclined };

}  // namespace nuvhost::render

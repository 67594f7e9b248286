#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "model/Scene.h"

namespace nuvhost::model {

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
  // How many of the positions the triangles use a scene cannot place (BoundsCentre::Takes):
  // they are BoundsCentre::kLeftOut, and the scene leaves out the triangles that use them.
  std::size_t leftOut = 0;
};

// kDeclined: the file is not the plain case the reader handles exactly as the general importer
// would (or could not be read); the mesh is left empty and the file goes to that importer.
enum class ReadResult { kRead, kDeclined };

// A reader's whole answer from read(mesh), true for a mesh read: a mesh that could not be read
// whole, for want of memory too, is none, and the file goes to the general importer.
template <typename Read>
ReadResult ReadWholeOrDecline(ReadMesh& mesh, Read read) {
  mesh = ReadMesh();
  try {
    if (read(mesh)) return ReadResult::kRead;
  } catch (const std::bad_alloc&) {
  }
  mesh = ReadMesh();
  return ReadResult::kDeclined;
}

}  // namespace nuvhost::model

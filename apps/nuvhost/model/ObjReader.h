#pragma once

#include <glm/vec3.hpp>
#include <string>

#include "model/ReadMesh.h"

namespace nuvhost::model {

// Reads a Wavefront OBJ file of positions, normals, texture coordinates (read, not used: with
// no material there is no texture) and faces of three or four corners into a mesh; corners of
// the same position and normal share one vertex, and quads are split as the general importer
// splits them. Declines what it would read otherwise: materials, lines, points, curves, polygons
// of five corners or more, homogeneous or coloured positions, unknown statements, anything
// damaged.
class ObjReader {
 public:
  static ReadResult Read(const std::string& path, const glm::vec3& colour, ReadMesh& mesh);
};

}  // namespace nuvhost::model

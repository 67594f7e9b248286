#pragma once

#include <glm/vec3.hpp>
#include <string>

#include "model/ReadMesh.h"

namespace nuvhost::model {

// Reads an STL file, binary or ASCII, of one solid, into a mesh whose corners at the same
// position share one vertex; its facets' normals are left out (they are worked out from the
// winding). Declines what the general importer would read otherwise: facet colours, several
// solids, anything damaged or unusual.
class StlReader {
 public:
  static ReadResult Read(const std::string& path, const glm::vec3& colour, ReadMesh& mesh);
};

}  // namespace nuvhost::model

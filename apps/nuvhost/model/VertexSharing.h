#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/Scene.h"

namespace nuvhost::model {

// Vertices equal in every respect, bit for bit, found in time linear in their number: a mesh
// read corner by corner holds most of its vertices several times over.
class VertexSharing {
 public:
  // For each vertex, the number of the distinct vertex it is (`shared`), and for each distinct
  // vertex, in order, the first of the vertices equal to it (`firsts`, rising).
  struct Shares {
    std::vector<std::uint32_t> shared;
    std::vector<std::uint32_t> firsts;
  };
  static Shares Of(std::span<const Vertex> vertices);

  // Builds a list of distinct vertices as they come: `into` must be empty and stay this
  // object's to grow while it lives.
  explicit VertexSharing(std::vector<Vertex>& into);
  // The index in the list of the vertex equal to `vertex`, added at the end when there is none.
  std::uint32_t Add(const Vertex& vertex);

 private:
  void Grow();

  std::vector<Vertex>& list_;
  std::vector<std::uint32_t> table_;  // list index + 1, 0 for empty
};

}  // namespace nuvhost::model

#pragma once

#include <glm/mat4x4.hpp>
#include <vector>

#include "model/TinyGltf.h"

namespace nuvhost::model {

// A glTF model's node hierarchy, checked to be the forest the format requires (every child a
// node that exists, no node with two parents, no cycle), with each node's global transform (its
// parents' down from its root, times its own matrix or translation, rotation and scale), in
// double. A hierarchy that is no forest throws std::runtime_error naming the node.
class GltfNodes {
 public:
  explicit GltfNodes(const tinygltf::Model& model);

  const glm::dmat4& Global(int node) const { return globals_[static_cast<std::size_t>(node)]; }
  // The nodes that hold meshes in the scene drawn: the default one, else the first, else (a file
  // without scenes) every root; parents before their children.
  std::vector<int> Drawn(const tinygltf::Model& model) const;

  // A node's own transform.
  static glm::dmat4 LocalOf(const tinygltf::Node& node);

 private:
  std::vector<int> parents_;  // -1 for a root
  std::vector<glm::dmat4> globals_;
};

}  // namespace nuvhost::model

/*
 * Turns a model's flat list of nodes into parent links and global transforms, and lists the
 * mesh-holding nodes of a scene in drawing order. The constructor links parents first, refusing
 * bad children on the way, then multiplies transforms from the roots down, so a parent's global is
 * final before a child reads it. Drawn follows child indices without testing them, so it must be
 * given the model the constructor checked.
 */
#include "model/GltfNodes.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stdexcept>
#include <string>

namespace nuvhost::model {

namespace {

std::string NodeName(std::size_t node) {
  return "node " + std::to_string(node);
}

}  // namespace

// A full matrix wins over the separate parts. Otherwise each step multiplies on the right, giving
// translation * rotation * scale, so a point is scaled first: with scale 2 and translation 1 along
// x, x = 3 becomes 7.
glm::dmat4 GltfNodes::LocalOf(const tinygltf::Node& node) {
  if (node.matrix.size() == 16) return glm::make_mat4(node.matrix.data());  // column-major both
  glm::dmat4 local(1.0);
  if (node.translation.size() == 3)
    local = glm::translate(local, {node.translation[0], node.translation[1], node.translation[2]});
  if (node.rotation.size() == 4) {
    // The file's quaternion is x, y, z, w; glm's constructor takes w first. One not of unit
    // length is made so (one of no length turns nothing).
    glm::dquat q(node.rotation[3], node.rotation[0], node.rotation[1], node.rotation[2]);
    const double length = glm::length(q);
    if (length > 0.0 && std::isfinite(length)) local *= glm::mat4_cast(q / length);
  }
  if (node.scale.size() == 3)
    local = glm::scale(local, {node.scale[0], node.scale[1], node.scale[2]});
  return local;
}

GltfNodes::GltfNodes(const tinygltf::Model& model)
    : parents_(model.nodes.size(), -1), globals_(model.nodes.size(), glm::dmat4(1.0)) {
  const std::size_t count = model.nodes.size();
  for (std::size_t n = 0; n < count; ++n) {
    for (const int child : model.nodes[n].children) {
      if (child < 0 || static_cast<std::size_t>(child) >= count)
        throw std::runtime_error(NodeName(n) + " names child " + std::to_string(child) +
                                 ", which does not exist");
      // Still -1 until a node claims this child. A node that lists the same child twice is refused
      // too, as two parents with the same number.
      int& parent = parents_[static_cast<std::size_t>(child)];
      if (static_cast<std::size_t>(child) == n || parent >= 0)
        throw std::runtime_error(NodeName(static_cast<std::size_t>(child)) +
                                 (static_cast<std::size_t>(child) == n
                                      ? " is its own child"
                                      : " has two parents (nodes " + std::to_string(parent) +
                                            " and " + std::to_string(n) + ")"));
      parent = static_cast<int>(n);
    }
  }
  // From the roots down, without recursion (a chain of nodes may be as long as the file allows);
  // a node no root reaches is on a cycle.
  std::vector<bool> reached(count, false);
  std::vector<std::size_t> stack;
  for (std::size_t n = 0; n < count; ++n) {
    if (parents_[n] < 0) stack.push_back(n);
  }
  // This ends without a visited test: a node with a parent is pushed only by that parent, and a
  // root only once, above.
  while (!stack.empty()) {
    const std::size_t n = stack.back();
    stack.pop_back();
    reached[n] = true;
    const glm::dmat4 local = LocalOf(model.nodes[n]);
    globals_[n] = parents_[n] < 0 ? local : globals_[static_cast<std::size_t>(parents_[n])] * local;
    for (const int child : model.nodes[n].children)
      stack.push_back(static_cast<std::size_t>(child));
  }
  // In a cycle such as 1 to 2 to 1 both nodes have a parent, so neither was pushed as a root.
  for (std::size_t n = 0; n < count; ++n) {
    if (!reached[n]) throw std::runtime_error(NodeName(n) + " is on a cycle of the node graph");
  }
}

std::vector<int> GltfNodes::Drawn(const tinygltf::Model& model) const {
  std::vector<int> roots;
  if (!model.scenes.empty()) {
    const std::size_t scene =
        model.defaultScene >= 0 &&
                static_cast<std::size_t>(model.defaultScene) < model.scenes.size()
            ? static_cast<std::size_t>(model.defaultScene)
            : 0;
    for (const int node : model.scenes[scene].nodes) {
      if (node < 0 || static_cast<std::size_t>(node) >= model.nodes.size())
        throw std::runtime_error("scene " + std::to_string(scene) + " names node " +
                                 std::to_string(node) + ", which does not exist");
      // A scene's node that another of its nodes holds is drawn once, as that one's child.
      if (parents_[static_cast<std::size_t>(node)] < 0) roots.push_back(node);
    }
  } else {
    for (std::size_t n = 0; n < model.nodes.size(); ++n) {
      if (parents_[n] < 0) roots.push_back(static_cast<int>(n));
    }
  }
  std::vector<bool> taken(model.nodes.size(), false);
  // Roots here and children below are stacked in reverse, so they come off in the file's order:
  // root 0 with children 1 and 2 pushes 2, then 1, and the walk goes 0, 1, 2.
  std::vector<int> drawn, stack(roots.rbegin(), roots.rend());
  while (!stack.empty()) {
    const int n = stack.back();
    stack.pop_back();
    if (taken[static_cast<std::size_t>(n)]) continue;  // a root the scene names twice
    taken[static_cast<std::size_t>(n)] = true;
    const tinygltf::Node& node = model.nodes[static_cast<std::size_t>(n)];
    // A node without a mesh is left out, but its children are still walked. The mesh index gets
    // its upper check in Builder::AddNode.
    if (node.mesh >= 0) drawn.push_back(n);
    for (auto child = node.children.rbegin(); child != node.children.rend(); ++child)
      stack.push_back(*child);
  }
  return drawn;
}

}  // namespace nuvhost::model

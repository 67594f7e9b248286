#pragma once

#include <cstdint>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <vector>

struct aiMesh;
struct aiScene;

namespace nuvhost::model {

// Where a skinned mesh's bones put its vertices in the bind pose: each vertex by the sum of its
// bones' transforms, weighted by its weights scaled to sum to 1, a bone's transform being that
// of its node (the nodes' rest transforms from the root down) times the bone's offset matrix.
// The offset matrices take the vertices out of the space the file skinned them in, so the
// transform of the node that holds the mesh is not applied to them; it places only the vertices
// that no bone moves. A bone that names no node, or whose transform is not finite, moves
// nothing: its vertices take their other bones, or the mesh's node.
class SkinPose {
 public:
  // Whether the mesh has bones (else every vertex takes the transform of its node).
  static bool Skinned(const aiMesh* mesh);

  SkinPose(const aiScene* model, const aiMesh* mesh, const glm::dmat4& meshTransform);

  // A vertex's transform, and that of its normal (the inverse transpose).
  const glm::dmat4& TransformOf(unsigned vertex) const;
  const glm::dmat3& NormalTransformOf(unsigned vertex) const;
  // Whether the transforms turn a triangle inside out (at two corners or three), so that its
  // winding is to be turned back.
  bool Mirrors(unsigned a, unsigned b, unsigned c) const;

 private:
  std::uint32_t SlotOf(unsigned vertex) const;

  // For each vertex, its transform's index: 0 for the mesh's node, 1 + b for bone b alone,
  // beyond that a blend of several.
  std::vector<std::uint32_t> slots_;
  std::vector<glm::dmat4> transforms_;
  std::vector<glm::dmat3> normalTransforms_;
  std::vector<bool> mirrors_;
};

}  // namespace nuvhost::model

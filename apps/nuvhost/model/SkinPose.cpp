#include "model/SkinPose.h"

#include <assimp/mesh.h>
#include <assimp/scene.h>

#include <cmath>
#include <glm/matrix.hpp>
#include <map>
#include <optional>
#include <string>

namespace nuvhost::model {

namespace {

glm::dmat4 ToMatrix(const aiMatrix4x4& m) {
  // The importer's matrices are row-major, glm's column-major.
  return glm::dmat4(m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2, m.a3, m.b3, m.c3, m.d3, m.a4,
                    m.b4, m.c4, m.d4);
}

bool Finite(const glm::dmat4& m) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      if (!std::isfinite(m[c][r])) return false;
    }
  }
  return true;
}

// The transforms from the root of the nodes named in `found`, filled in. Where several nodes
// share a name the bone takes the first met depth first, as the importer's own look-up does; a
// damaged tree's cycles or depth end the walk (a depth of 256 is beyond any real file).
void FindNodes(const aiNode* node, const glm::dmat4& parent, int depth,
               std::map<std::string, std::optional<glm::dmat4>>& found) {
  if (node == nullptr || depth > 256) return;
  const glm::dmat4 transform = parent * ToMatrix(node->mTransformation);
  const auto named = found.find(node->mName.C_Str());
  if (named != found.end() && !named->second) named->second = transform;
  for (unsigned i = 0; i < node->mNumChildren && node->mChildren != nullptr; ++i)
    FindNodes(node->mChildren[i], transform, depth + 1, found);
}

}  // namespace

bool SkinPose::Skinned(const aiMesh* mesh) {
  return mesh != nullptr && mesh->mNumBones > 0 && mesh->mBones != nullptr;
}

SkinPose::SkinPose(const aiScene* model, const aiMesh* mesh, const glm::dmat4& meshTransform)
    : slots_(mesh->mNumVertices, 0), transforms_{meshTransform} {
  std::map<std::string, std::optional<glm::dmat4>> nodes;
  for (unsigned b = 0; b < mesh->mNumBones; ++b) {
    if (mesh->mBones[b] != nullptr) nodes.emplace(mesh->mBones[b]->mName.C_Str(), std::nullopt);
  }
  FindNodes(model->mRootNode, glm::dmat4(1.0), 0, nodes);

  // Each bone's own transform first, then the blends as vertices are found to take several
  // bones; the weights each vertex has taken so far.
  std::vector<bool> usable(mesh->mNumBones, false);
  for (unsigned b = 0; b < mesh->mNumBones; ++b) {
    const aiBone* bone = mesh->mBones[b];
    glm::dmat4 transform(1.0);
    if (bone != nullptr) {
      const auto& node = nodes[bone->mName.C_Str()];
      if (node) transform = *node * ToMatrix(bone->mOffsetMatrix);
      usable[b] = node && Finite(transform);
    }
    transforms_.push_back(transform);
  }
  std::vector<double> total(mesh->mNumVertices, 0.0);
  for (unsigned b = 0; b < mesh->mNumBones; ++b) {
    const aiBone* bone = mesh->mBones[b];
    if (!usable[b] || bone->mWeights == nullptr) continue;
    const std::uint32_t own = b + 1;
    for (unsigned w = 0; w < bone->mNumWeights; ++w) {
      const unsigned vertex = bone->mWeights[w].mVertexId;
      const double weight = bone->mWeights[w].mWeight;
      // A weight of 0 is how some readers keep a bone that moves nothing.
      if (vertex >= slots_.size() || !std::isfinite(weight) || weight <= 0.0) continue;
      std::uint32_t& slot = slots_[vertex];
      if (slot == 0) {
        slot = own;
      } else {
        if (slot <= mesh->mNumBones) {
          transforms_.push_back(transforms_[slot] * total[vertex]);
          slot = static_cast<std::uint32_t>(transforms_.size() - 1);
        }
        transforms_[slot] += transforms_[own] * weight;
      }
      total[vertex] += weight;
    }
  }
  // Weights that do not sum to 1 are scaled so that they do; a vertex's only bone moves it
  // whole whatever its weight.
  for (std::size_t v = 0; v < slots_.size(); ++v) {
    if (slots_[v] > mesh->mNumBones) transforms_[slots_[v]] /= total[v];
  }
  normalTransforms_.reserve(transforms_.size());
  mirrors_.reserve(transforms_.size());
  for (const glm::dmat4& transform : transforms_) {
    const glm::dmat3 linear(transform);
    normalTransforms_.push_back(glm::transpose(glm::inverse(linear)));
    mirrors_.push_back(glm::determinant(linear) < 0.0);
  }
}

std::uint32_t SkinPose::SlotOf(unsigned vertex) const {
  return vertex < slots_.size() ? slots_[vertex] : 0;
}

const glm::dmat4& SkinPose::TransformOf(unsigned vertex) const {
  return transforms_[SlotOf(vertex)];
}

const glm::dmat3& SkinPose::NormalTransformOf(unsigned vertex) const {
  return normalTransforms_[SlotOf(vertex)];
}

bool SkinPose::Mirrors(unsigned a, unsigned b, unsigned c) const {
  return static_cast<int>(mirrors_[SlotOf(a)]) + static_cast<int>(mirrors_[SlotOf(b)]) +
             static_cast<int>(mirrors_[SlotOf(c)]) >=
         2;
}

}  // namespace nuvhost::model

#include "model/GltfReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>

#include "model/BoundsCentre.h"
#include "model/GltfAccessor.h"
#include "model/GltfDraco.h"
#include "model/GltfFiles.h"
#include "model/GltfMaterial.h"
#include "model/GltfMeshopt.h"
#include "model/GltfNodes.h"
#include "model/GltfPlaceholders.h"
#include "model/LeftOutWords.h"
#include "model/MeshNormals.h"
#include "model/TextureReader.h"
#include "model/TinyGltf.h"
#include "model/VertexSharing.h"

namespace nuvhost::model {

namespace {

// What a primitive without a material is drawn in, as models of other formats without one.
const glm::vec3 kNeutral(0.78f, 0.78f, 0.80f);
// A corner not yet met.
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
// Deeper JSON than any real file has; tinygltf takes extras and extensions in by recursion,
// which a file of nothing but brackets would run off the stack.
constexpr int kMaxNesting = 256;

// The extensions whose data is read; a file that requires any other cannot be drawn as meant.
const std::set<std::string> kRead = [] {
  std::set<std::string> read = {
      "KHR_mesh_quantization", "KHR_texture_transform",   "KHR_materials_emissive_strength",
      "KHR_materials_unlit",   "KHR_materials_clearcoat", "KHR_materials_transmission",
      "KHR_materials_volume",  "KHR_materials_ior",       "KHR_materials_specular",
      GltfMeshopt::kName};
  if (GltfDraco::Available()) read.insert(GltfDraco::kName);
  return read;
}();

// The deepest nesting of arrays and objects in JSON text (outside its strings).
int NestingOf(const unsigned char* text, std::size_t size) {
  int depth = 0, deepest = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char c = text[i];
    if (quoted) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

bool IsGlb(const std::vector<unsigned char>& bytes) {
  return bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
}

// The JSON of a file: a .glb's first chunk (as far as the file holds it), else all of it.
std::span<const unsigned char> JsonOf(const std::vector<unsigned char>& bytes) {
  if (!IsGlb(bytes)) return bytes;
  if (bytes.size() < 20) return {};
  std::uint32_t length = 0;
  std::memcpy(&length, bytes.data() + 12, 4);
  return std::span(bytes).subspan(20, std::min<std::size_t>(length, bytes.size() - 20));
}

// tinygltf's first line of complaint.
std::string FirstLine(const std::string& text) {
  std::size_t start = text.find_first_not_of("\r\n ");
  if (start == std::string::npos) return "";
  const std::size_t end = text.find_first_of("\r\n", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Images are kept as the file holds them and decoded only when a material draws with them. One
// in a buffer view is left there: tinygltf hands it over without checking that the view lies in
// its buffer, so it is read later, through a checked view.
bool KeepImageBytes(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                    const unsigned char* bytes, int size, void*) {
  if (image->bufferView >= 0 || bytes == nullptr || size <= 0) return true;
  image->image.assign(bytes, bytes + size);
  return true;
}

bool Finite(const glm::dmat4& m) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      if (!std::isfinite(m[c][r])) return false;
    }
  }
  return true;
}

glm::dvec3 Clamp01(const glm::dvec3& v) {
  return glm::clamp(v, glm::dvec3(0.0), glm::dvec3(1.0));
}

// A linear value in [0, 1] as the sRGB encoding the scene's colours take.
float SrgbOf(float linear) {
  return linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}

// The joints' matrices of a skin in the scene's pose: each joint's global transform times its
// inverse bind matrix; a joint whose matrix is not finite moves nothing (as SkinPose takes bones
// for the importer's formats).
struct Joints {
  std::vector<glm::dmat4> matrices;
  std::vector<bool> usable;
};

// Builds the scene's arrays from the file's meshes, instance by instance, in two passes: the
// first finds the centre of the bounds of what is drawn, in double, so that a model far from the
// origin keeps its precision when the second makes its positions floats.
class Builder {
 public:
  Builder(const tinygltf::Model& model, const GltfFiles& files, const GltfNodes& nodes,
          Scene& scene, int textureSide)
      : model_(model),
        files_(files),
        nodes_(nodes),
        scene_(scene),
        longest_(GltfAccessor::LongestOf(model)),
        textureSide_(textureSide) {}

  void AddNode(int node);
  // The end of the first pass: the nodes are added again, to be drawn.
  void Centre();
  // The arrays into the scene; the textures are there already.
  void Finish();
  std::string Warning(const std::string& path) const;
  // How many vertices the second pass left out (BoundsCentre::Takes).
  std::size_t LeftOut() const { return leftOut_; }

 private:
  void AddPrimitive(const tinygltf::Node& node, const glm::dmat4& global, const Joints* joints,
                    std::size_t meshIndex, std::size_t primitiveIndex);
  Joints JointsOf(int skin) const;
  int TextureOf(int texture);
  // The scene's material for the file's (with or without texture coordinates for its maps), made
  // at its first use; `primary` is the slot whose coordinates the corners hold.
  // `scale`: the node's, by which a volume's thickness (in the mesh's units) is scaled.
  int MaterialOf(int index, const GltfMaterial& material, const GltfTextureSlot* primary,
                 double scale);
  // The file's sampler of a texture, as the slot keeps it (wrap and filter).
  void SamplerOf(int texture, TextureSlot& slot) const;
  std::optional<std::vector<unsigned char>> ImageBytes(const tinygltf::Image& image,
                                                       std::string& reason) const;

  const tinygltf::Model& model_;
  const GltfFiles& files_;
  const GltfNodes& nodes_;
  Scene& scene_;
  std::size_t longest_;
  int textureSide_;

  // The first pass's bounds, then their centre.
  BoundsCentre bounds_;
  std::optional<glm::dvec3> centre_;
  std::size_t leftOut_ = 0;
  std::vector<Vertex> vertices_, points_, lines_;
  std::vector<std::uint32_t> indices_;
  struct Part {
    std::size_t firstIndex, endIndex;
    bool fileNormals;
  };
  std::vector<Part> parts_;
  std::map<int, int> textures_;                    // the file's texture to the scene's, or -1
  std::map<std::pair<int, bool>, int> materials_;  // by the file's and having coordinates
  std::vector<std::string> failed_;
};

Joints Builder::JointsOf(int skin) const {
  if (skin < 0 || static_cast<std::size_t>(skin) >= model_.skins.size())
    throw std::runtime_error("skin " + std::to_string(skin) + " does not exist");
  const tinygltf::Skin& s = model_.skins[static_cast<std::size_t>(skin)];
  const std::string name = "skin " + std::to_string(skin);
  Joints joints;
  std::optional<GltfAccessor> inverse;
  if (s.inverseBindMatrices >= 0) {
    inverse.emplace(model_, s.inverseBindMatrices, longest_);
    if (inverse->Components() != 16 || inverse->ComponentType() != TINYGLTF_COMPONENT_TYPE_FLOAT)
      throw std::runtime_error(inverse->Name() + " (inverse bind matrices of " + name +
                               ") is not of float 4x4 matrices");
    if (inverse->Count() < s.joints.size())
      throw std::runtime_error(inverse->Name() + " has fewer inverse bind matrices than " + name +
                               " has joints");
  }
  for (std::size_t j = 0; j < s.joints.size(); ++j) {
    const int joint = s.joints[j];
    if (joint < 0 || static_cast<std::size_t>(joint) >= model_.nodes.size())
      throw std::runtime_error(name + " names joint node " + std::to_string(joint) +
                               ", which does not exist");
    glm::dmat4 bind(1.0);
    if (inverse) inverse->Get(j, &bind[0][0], 16);
    joints.matrices.push_back(nodes_.Global(joint) * bind);
    joints.usable.push_back(Finite(joints.matrices.back()));
  }
  return joints;
}

void Builder::AddNode(int n) {
  const tinygltf::Node& node = model_.nodes[static_cast<std::size_t>(n)];
  if (static_cast<std::size_t>(node.mesh) >= model_.meshes.size())
    throw std::runtime_error("node " + std::to_string(n) + " names mesh " +
                             std::to_string(node.mesh) + ", which does not exist");
  std::optional<Joints> joints;
  if (node.skin >= 0) joints = JointsOf(node.skin);
  const tinygltf::Mesh& mesh = model_.meshes[static_cast<std::size_t>(node.mesh)];
  for (std::size_t p = 0; p < mesh.primitives.size(); ++p)
    AddPrimitive(node, nodes_.Global(n), joints ? &*joints : nullptr,
                 static_cast<std::size_t>(node.mesh), p);
}

void Builder::AddPrimitive(const tinygltf::Node& node, const glm::dmat4& global,
                           const Joints* joints, std::size_t meshIndex,
                           std::size_t primitiveIndex) {
  const tinygltf::Mesh& mesh = model_.meshes[meshIndex];
  const tinygltf::Primitive& primitive = mesh.primitives[primitiveIndex];
  const std::string where =
      "mesh " + std::to_string(meshIndex) + " primitive " + std::to_string(primitiveIndex);
  const auto found = primitive.attributes.find("POSITION");
  // The format's rule: a primitive without positions is not drawn.
  if (found == primitive.attributes.end()) return;
  const GltfAccessor positions(model_, found->second, longest_);
  const std::size_t count = positions.Count();
  auto check = [&](const GltfAccessor& accessor, const char* what, std::initializer_list<int> sizes,
                   std::size_t least) {
    if (std::find(sizes.begin(), sizes.end(), accessor.Components()) == sizes.end())
      throw std::runtime_error(accessor.Name() + " (" + what + " of " + where +
                               ") has the wrong type");
    if (accessor.Count() < least)
      throw std::runtime_error(accessor.Name() + " (" + what + " of " + where + ") has " +
                               std::to_string(accessor.Count()) + " elements for " +
                               std::to_string(least) + " vertices");
  };
  check(positions, "POSITION", {3}, 0);
  auto attribute = [&](const std::string& name,
                       std::initializer_list<int> sizes) -> std::optional<GltfAccessor> {
    const auto at = primitive.attributes.find(name);
    if (at == primitive.attributes.end()) return std::nullopt;
    std::optional<GltfAccessor> accessor(std::in_place, model_, at->second, longest_);
    check(*accessor, name.c_str(), sizes, count);
    return accessor;
  };
  const std::optional<GltfAccessor> normals = attribute("NORMAL", {3});
  const std::optional<GltfAccessor> tangents = attribute("TANGENT", {4});
  const std::optional<GltfAccessor> colours = attribute("COLOR_0", {3, 4});
  const bool hasMaterial = primitive.material >= 0 &&
                           static_cast<std::size_t>(primitive.material) < model_.materials.size();
  const GltfMaterial material = GltfMaterial::Of(model_, primitive.material);
  // The corners hold one set of coordinates: the base colour's, or where it has no texture
  // those of the first map that has.
  const GltfTextureSlot* primary = nullptr;
  for (const GltfTextureSlot* slot :
       {&material.baseColour, &material.normal, &material.metallicRoughness, &material.occlusion,
        &material.emissive, &material.clearcoatMap, &material.clearcoatRoughnessMap,
        &material.clearcoatNormal, &material.thicknessMap}) {
    if (primary == nullptr && slot->texture >= 0 && slot->texCoord >= 0) primary = slot;
  }
  std::optional<GltfAccessor> uvs;
  int texture = -1;
  if (primary != nullptr) {
    uvs = attribute("TEXCOORD_" + std::to_string(primary->texCoord), {2});
    if (uvs && centre_ && primary == &material.baseColour)
      texture = TextureOf(material.baseColour.texture);
  }
  const int sceneMaterial =
      hasMaterial && centre_
          ? MaterialOf(primitive.material, material, uvs ? primary : nullptr,
                       std::cbrt(std::fabs(glm::determinant(glm::dmat3(global)))))
          : -1;

  // Positions and normals in the mesh's space, moved by the morph targets at their weights.
  std::vector<glm::dvec3> local(count);
  std::vector<glm::dvec3> localNormals(normals ? count : 0);
  std::vector<glm::dvec4> localTangents(tangents ? count : 0);
  for (std::size_t v = 0; v < count; ++v) {
    positions.Get(v, &local[v][0], 3);
    if (normals) normals->Get(v, &localNormals[v][0], 3);
    if (tangents) tangents->Get(v, &localTangents[v][0], 4);
  }
  const std::vector<double>& weights = node.weights.empty() ? mesh.weights : node.weights;
  for (std::size_t t = 0; t < primitive.targets.size() && t < weights.size(); ++t) {
    const double weight = weights[t];
    if (weight == 0.0 || !std::isfinite(weight)) continue;
    for (const char* name : {"POSITION", "NORMAL", "TANGENT"}) {
      const auto at = primitive.targets[t].find(name);
      if (at == primitive.targets[t].end()) continue;
      const bool position = std::strcmp(name, "POSITION") == 0;
      const bool tangent = std::strcmp(name, "TANGENT") == 0;
      if (tangent ? !tangents : !position && !normals) continue;
      const GltfAccessor delta(model_, at->second, longest_);
      check(delta, name, {3}, count);
      for (std::size_t v = 0; v < count; ++v) {
        glm::dvec3 d(0.0);
        delta.Get(v, &d[0], 3);
        if (tangent)
          localTangents[v] += glm::dvec4(weight * d, 0.0);
        else
          (position ? local : localNormals)[v] += weight * d;
      }
    }
  }

  // Each vertex's transform: the node's, or its joints' weighted (the weights scaled to sum to
  // 1; a vertex no usable joint moves keeps the node's).
  std::vector<std::optional<GltfAccessor>> jointSets, weightSets;
  if (joints != nullptr) {
    for (int set = 0;; ++set) {
      std::optional<GltfAccessor> j = attribute("JOINTS_" + std::to_string(set), {4});
      std::optional<GltfAccessor> w = attribute("WEIGHTS_" + std::to_string(set), {4});
      if (!j || !w) break;
      jointSets.push_back(std::move(j));
      weightSets.push_back(std::move(w));
    }
  }
  const glm::dmat3 nodeNormal = glm::transpose(glm::inverse(glm::dmat3(global)));
  const bool nodeMirrors = glm::determinant(glm::dmat3(global)) < 0.0;
  auto transformOf = [&](std::size_t v, glm::dmat4& m) {
    if (jointSets.empty()) return false;
    m = glm::dmat4(0.0);
    double total = 0.0;
    for (std::size_t s = 0; s < jointSets.size(); ++s) {
      double j[4] = {0, 0, 0, 0}, w[4] = {0, 0, 0, 0};
      jointSets[s]->Get(v, j, 4);
      weightSets[s]->Get(v, w, 4);
      for (int k = 0; k < 4; ++k) {
        if (!(w[k] > 0.0) || !std::isfinite(w[k]) || !(j[k] >= 0.0) ||
            j[k] >= static_cast<double>(joints->matrices.size()))
          continue;
        const std::size_t joint = static_cast<std::size_t>(j[k]);
        if (!joints->usable[joint]) continue;
        m += joints->matrices[joint] * w[k];
        total += w[k];
      }
    }
    if (total <= 0.0) return false;
    m /= total;
    return true;
  };

  auto placeOf = [&](std::size_t v) {
    glm::dmat4 skinned;
    return glm::dvec3((transformOf(v, skinned) ? skinned : global) * glm::dvec4(local[v], 1.0));
  };
  // Which of the primitive's vertices were counted as left out, made at the first one.
  std::vector<bool> counted;
  auto corner = [&](std::size_t v, bool& mirrored) {
    Vertex out{};
    glm::dmat4 skinned;
    const bool isSkinned = transformOf(v, skinned);
    const glm::dmat4& m = isSkinned ? skinned : global;
    // Judged where the nodes put it, before the model is moved to the origin.
    const glm::dvec3 at(m * glm::dvec4(local[v], 1.0));
    const bool takes = BoundsCentre::Takes(at);
    const glm::dvec3 place = at - *centre_;
    for (int i = 0; i < 3; ++i)
      out.position[i] = takes ? static_cast<float>(place[i]) : BoundsCentre::kLeftOut;
    if (!takes) {
      if (counted.empty()) counted.assign(count, false);
      if (!counted[v]) ++leftOut_;
      counted[v] = true;
    }
    mirrored = isSkinned ? glm::determinant(glm::dmat3(skinned)) < 0.0 : nodeMirrors;
    if (normals) {
      const glm::dmat3 turn =
          isSkinned ? glm::transpose(glm::inverse(glm::dmat3(skinned))) : nodeNormal;
      glm::dvec3 n = turn * localNormals[v];
      const double length = glm::length(n);
      if (length > 0.0 && std::isfinite(length)) n /= length;
      for (int i = 0; i < 3; ++i) out.normal[i] = static_cast<float>(n[i]);
    }
    if (tangents) {
      // A direction on the surface, turned as its points are; a mirroring transform turns the
      // bitangent's side.
      glm::dvec3 t = glm::dmat3(m) * glm::dvec3(localTangents[v]);
      const double length = glm::length(t);
      const double side = localTangents[v].w < 0.0 ? -1.0 : 1.0;
      if (length > 0.0 && std::isfinite(length)) {
        t /= length;
        for (int i = 0; i < 3; ++i)
          out.tangent[i] =
              static_cast<std::int16_t>(std::lround(std::clamp(t[i], -1.0, 1.0) * 32767.0));
        out.tangent[3] = static_cast<std::int16_t>(mirrored ? -side : side);
      }
    }
    // The file's colours are linear, the scene's sRGB-encoded (as other formats give them).
    if (hasMaterial || colours) {
      glm::dvec3 colour = glm::dvec3(material.baseColourFactor);
      if (colours) {
        glm::dvec4 c(1.0);
        colours->Get(v, &c[0], 4);
        colour *= glm::dvec3(c);
        out.alpha = static_cast<float>(std::clamp(c.a, 0.0, 1.0));
      }
      colour = Clamp01(colour);
      for (int i = 0; i < 3; ++i) out.colour[i] = SrgbOf(static_cast<float>(colour[i]));
    } else {
      for (int i = 0; i < 3; ++i) out.colour[i] = kNeutral[i];
    }
    if (uvs && primary != nullptr) {
      double uv[2] = {0, 0};
      uvs->Get(v, uv, 2);
      const glm::vec2 moved = primary->Map(uv[0], uv[1]);
      out.uv[0] = moved.x;
      out.uv[1] = moved.y;
      out.texture = texture;
    }
    out.material = sceneMaterial;
    return out;
  };

  // The vertex of each corner, in the file's order.
  std::vector<std::uint32_t> order;
  if (primitive.indices >= 0) {
    const GltfAccessor indices(model_, primitive.indices, longest_);
    if (indices.Components() != 1 ||
        (indices.ComponentType() != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
         indices.ComponentType() != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
         indices.ComponentType() != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT))
      throw std::runtime_error(indices.Name() + " (indices of " + where +
                               ") is not of unsigned integer scalars");
    order.resize(indices.Count());
    for (std::size_t i = 0; i < order.size(); ++i) {
      order[i] = indices.Index(i);
      if (order[i] >= count)
        throw std::runtime_error(indices.Name() + " (indices of " + where + ") has index " +
                                 std::to_string(order[i]) + ", beyond the " +
                                 std::to_string(count) + " vertices");
    }
  } else {
    order.resize(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<std::uint32_t>(i);
  }

  const int mode = primitive.mode < 0 ? TINYGLTF_MODE_TRIANGLES : primitive.mode;
  if (mode < TINYGLTF_MODE_POINTS || mode > TINYGLTF_MODE_TRIANGLE_FAN)
    throw std::runtime_error(where + " has the unknown mode " + std::to_string(mode));
  if (!centre_) {
    for (const std::uint32_t v : order) bounds_.Add(placeOf(v));
    return;
  }
  if (mode == TINYGLTF_MODE_POINTS || mode == TINYGLTF_MODE_LINE ||
      mode == TINYGLTF_MODE_LINE_LOOP || mode == TINYGLTF_MODE_LINE_STRIP) {
    std::vector<std::uint32_t> ends;
    if (mode == TINYGLTF_MODE_LINE) {
      ends.assign(order.begin(),
                  order.begin() + static_cast<std::ptrdiff_t>(order.size() & ~std::size_t{1}));
    } else if (mode != TINYGLTF_MODE_POINTS) {
      for (std::size_t i = 0; i + 1 < order.size(); ++i)
        ends.insert(ends.end(), {order[i], order[i + 1]});
      if (mode == TINYGLTF_MODE_LINE_LOOP && order.size() > 2)
        ends.insert(ends.end(), {order.back(), order[0]});
    }
    const bool lines = mode != TINYGLTF_MODE_POINTS;
    std::vector<Vertex>& to = lines ? lines_ : points_;
    for (const std::uint32_t v : lines ? ends : order) {
      bool mirrored = false;
      to.push_back(corner(v, mirrored));
    }
    return;
  }

  // Each vertex placed once, when a corner first takes it, and each distinct one kept once (a
  // file without indices holds most several times), within the instance alone, so that the
  // normals worked out for one never reach another.
  const std::size_t base = vertices_.size(), firstIndex = indices_.size();
  std::vector<Vertex> distinct;
  std::vector<bool> mirrors;
  VertexSharing sharing(distinct);
  std::vector<std::uint32_t> shared(count, kNone);
  auto at = [&](std::uint32_t v) {
    std::uint32_t& index = shared[v];
    if (index == kNone) {
      bool mirrored = false;
      const Vertex vertex = corner(v, mirrored);
      index = sharing.Add(vertex);
      if (index == mirrors.size()) mirrors.push_back(mirrored);
    }
    return index;
  };
  auto triangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const std::uint32_t ia = at(a), ib = at(b), ic = at(c);
    const int mirrored = static_cast<int>(mirrors[ia]) + static_cast<int>(mirrors[ib]) +
                         static_cast<int>(mirrors[ic]);
    const auto ga = static_cast<std::uint32_t>(base + ia),
               gb = static_cast<std::uint32_t>(base + ib),
               gc = static_cast<std::uint32_t>(base + ic);
    if (mirrored >= 2) {
      indices_.insert(indices_.end(), {ga, gc, gb});
    } else {
      indices_.insert(indices_.end(), {ga, gb, gc});
    }
  };
  const std::size_t n = order.size();
  if (mode == TINYGLTF_MODE_TRIANGLES) {
    for (std::size_t i = 0; i + 2 < n; i += 3) triangle(order[i], order[i + 1], order[i + 2]);
  } else if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
    // Every other triangle of a strip is wound the other way round in the list.
    for (std::size_t i = 0; i + 2 < n; ++i) {
      if (i % 2 == 0) {
        triangle(order[i], order[i + 1], order[i + 2]);
      } else {
        triangle(order[i + 1], order[i], order[i + 2]);
      }
    }
  } else {
    for (std::size_t i = 1; i + 1 < n; ++i) triangle(order[i], order[i + 1], order[0]);
  }
  vertices_.insert(vertices_.end(), distinct.begin(), distinct.end());
  if (indices_.size() > firstIndex)
    parts_.push_back({firstIndex, indices_.size(), normals.has_value()});
}

std::optional<std::vector<unsigned char>> Builder::ImageBytes(const tinygltf::Image& image,
                                                              std::string& reason) const {
  if (!image.image.empty()) return image.image;
  if (image.bufferView >= 0) {
    const auto view = static_cast<std::size_t>(image.bufferView);
    if (view >= model_.bufferViews.size()) {
      reason = "no such buffer view";
      return std::nullopt;
    }
    const tinygltf::BufferView& v = model_.bufferViews[view];
    if (v.buffer < 0 || static_cast<std::size_t>(v.buffer) >= model_.buffers.size()) {
      reason = "no such buffer";
      return std::nullopt;
    }
    const std::vector<unsigned char>& data =
        model_.buffers[static_cast<std::size_t>(v.buffer)].data;
    if (v.byteOffset > data.size() || v.byteLength > data.size() - v.byteOffset) {
      reason = "its buffer view runs past the end of its buffer";
      return std::nullopt;
    }
    const auto begin = data.begin() + static_cast<std::ptrdiff_t>(v.byteOffset);
    return std::vector<unsigned char>(begin, begin + static_cast<std::ptrdiff_t>(v.byteLength));
  }
  if (image.uri.empty() || image.uri.rfind("data:", 0) == 0) {
    reason = "no image data";
    return std::nullopt;
  }
  std::vector<unsigned char> bytes;
  if (!files_.Read(GltfFiles::Unescape(image.uri), bytes, reason)) return std::nullopt;
  return bytes;
}

int Builder::MaterialOf(int index, const GltfMaterial& material, const GltfTextureSlot* primary,
                        double scale) {
  // A blended or transmissive material is made again for each primitive drawn in it, so that the
  // renderer's order of blended surfaces, back to front, is mesh by mesh (within what a scene
  // takes), and a volume's thickness is its node's.
  const bool blended = material.alphaMode == "BLEND" || material.transmission > 0.0;
  const auto key = std::make_pair(index, primary != nullptr);
  const auto done = materials_.find(key);
  if (done != materials_.end() && (!blended || scene_.Materials().size() >= Scene::kMaxMaterials))
    return done->second;
  Material out;
  out.opacity = static_cast<float>(material.baseColourFactor.a);
  out.metallic = static_cast<float>(material.metallicFactor);
  out.roughness = static_cast<float>(material.roughnessFactor);
  for (int i = 0; i < 3; ++i)
    out.emissive[i] = static_cast<float>(material.emissiveFactor[i] * material.emissiveStrength);
  out.alphaCutoff = static_cast<float>(material.alphaCutoff);
  out.normalScale = static_cast<float>(material.normalScale);
  out.occlusionStrength = static_cast<float>(material.occlusionStrength);
  out.clearcoat = static_cast<float>(material.clearcoat);
  out.clearcoatRoughness = static_cast<float>(material.clearcoatRoughness);
  out.clearcoatNormalScale = static_cast<float>(material.clearcoatNormalScale);
  out.transmission = static_cast<float>(material.transmission);
  out.thickness = static_cast<float>(material.thickness * (std::isfinite(scale) ? scale : 1.0));
  out.attenuationDistance =
      static_cast<float>(material.attenuationDistance * (std::isfinite(scale) ? scale : 1.0));
  for (int i = 0; i < 3; ++i)
    out.attenuationColour[i] = static_cast<float>(material.attenuationColour[i]);
  out.ior = static_cast<float>(material.ior);
  out.specular = static_cast<float>(material.specular);
  for (int i = 0; i < 3; ++i)
    out.specularColour[i] = static_cast<float>(material.specularColour[i]);
  out.alpha = material.alphaMode == "BLEND"  ? Material::kBlend
              : material.alphaMode == "MASK" ? Material::kMask
                                             : Material::kOpaque;
  out.doubleSided = material.doubleSided ? 1 : 0;
  out.unlit = material.unlit ? 1 : 0;
  // Each map on the corners' coordinates (the primary slot's), moved by its own transform
  // against the primary's; a map on another set of coordinates is left out.
  const auto fill = [&](const GltfTextureSlot& from, TextureSlot& to, bool base) {
    SamplerOf(from.texture, to);
    if (primary == nullptr || from.texture < 0 || from.texCoord != primary->texCoord) return;
    if (!GltfTextureSlot::Relative(from, *primary, to.transform)) return;
    if (!base) to.texture = TextureOf(from.texture);
  };
  fill(material.baseColour, out.baseColour, true);
  fill(material.metallicRoughness, out.metallicRoughness, false);
  fill(material.normal, out.normal, false);
  fill(material.occlusion, out.occlusion, false);
  fill(material.emissive, out.emission, false);
  fill(material.clearcoatMap, out.clearcoatMap, false);
  fill(material.clearcoatRoughnessMap, out.clearcoatRoughnessMap, false);
  fill(material.clearcoatNormal, out.clearcoatNormal, false);
  fill(material.thicknessMap, out.thicknessMap, false);
  const int made = scene_.AddMaterial(out);
  materials_.emplace(key, made);  // the first of a blended one
  return made;
}

void Builder::SamplerOf(int texture, TextureSlot& slot) const {
  if (texture < 0 || static_cast<std::size_t>(texture) >= model_.textures.size()) return;
  const int sampler = model_.textures[static_cast<std::size_t>(texture)].sampler;
  if (sampler < 0 || static_cast<std::size_t>(sampler) >= model_.samplers.size()) return;
  const tinygltf::Sampler& s = model_.samplers[static_cast<std::size_t>(sampler)];
  const auto wrap = [](int mode) {
    return mode == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE     ? TextureSlot::kClamp
           : mode == TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT ? TextureSlot::kMirror
                                                           : TextureSlot::kRepeat;
  };
  slot.wrapS = wrap(s.wrapS);
  slot.wrapT = wrap(s.wrapT);
  slot.nearestMagnify = s.magFilter == TINYGLTF_TEXTURE_FILTER_NEAREST ? 1 : 0;
  slot.nearestMinify = s.minFilter == TINYGLTF_TEXTURE_FILTER_NEAREST ||
                               s.minFilter == TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_NEAREST
                           ? 1
                           : 0;
}

int Builder::TextureOf(int texture) {
  const auto done = textures_.find(texture);
  if (done != textures_.end()) return done->second;
  int index = -1;
  std::string name = "texture " + std::to_string(texture), reason;
  if (static_cast<std::size_t>(texture) >= model_.textures.size()) {
    reason = "no such texture";
  } else if (const int source = model_.textures[static_cast<std::size_t>(texture)].source;
             source < 0 || static_cast<std::size_t>(source) >= model_.images.size()) {
    reason = "no image in a format that is read";
  } else {
    const tinygltf::Image& image = model_.images[static_cast<std::size_t>(source)];
    if (!image.uri.empty() && image.uri.rfind("data:", 0) != 0) name = GltfFiles::Shown(image.uri);
    if (const auto bytes = ImageBytes(image, reason)) {
      std::optional<Texture> decoded =
          TextureReader::Decode(bytes->data(), bytes->size(), reason, textureSide_);
      if (decoded) index = scene_.AddTexture(std::move(*decoded));
    }
  }
  if (index < 0) failed_.push_back(name + (reason.empty() ? "" : " (" + reason + ")"));
  textures_.emplace(texture, index);
  return index;
}

std::string Builder::Warning(const std::string& path) const {
  if (failed_.empty()) return "";
  std::string text = path + ": cannot read the texture " + failed_.front();
  if (failed_.size() > 1) text += " (and " + std::to_string(failed_.size() - 1) + " more)";
  return text + "; drawn in the material's colour instead";
}

void Builder::Centre() {
  centre_ = bounds_.Centre();
}

void Builder::Finish() {
  // Normals from the winding where the file has none, or none to trust (most faces lit from
  // inside), as for the other formats.
  for (const Part& part : parts_) {
    const std::span<std::uint32_t> indices =
        std::span(indices_).subspan(part.firstIndex, part.endIndex - part.firstIndex);
    if (!part.fileNormals || MeshNormals::AgainstWinding(vertices_, indices))
      MeshNormals::Smooth(vertices_, indices);
  }
  scene_.AddMesh(std::move(vertices_), std::move(indices_));
  for (const Vertex& point : points_) scene_.AddPoint(point);
  for (std::size_t i = 0; i + 1 < lines_.size(); i += 2) scene_.AddLine(lines_[i], lines_[i + 1]);
}

// A model with nothing to show: its error names the file itself.
struct Empty : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The whole reading; throws std::runtime_error with what is wrong.
void ReadInto(const std::string& path, Scene& scene, std::string* warning, int textureSide) {
  const GltfFiles files(path);
  std::vector<unsigned char> bytes;
  std::string reason;
  if (!files.ReadModel(bytes, reason)) throw std::runtime_error("cannot read the file: " + reason);
  if (bytes.size() > std::numeric_limits<unsigned int>::max())
    throw std::runtime_error("the file is too large for glTF (4 GB or more)");
  const std::span<const unsigned char> json = JsonOf(bytes);
  if (NestingOf(json.data(), json.size()) > kMaxNesting)
    throw std::runtime_error("the JSON is nested more than " + std::to_string(kMaxNesting) +
                             " deep");
  GltfPlaceholders::Apply(bytes);
  if (bytes.size() > std::numeric_limits<unsigned int>::max())
    throw std::runtime_error("the file is too large for glTF (4 GB or more)");

  tinygltf::Model model;
  tinygltf::TinyGLTF loader;
  loader.SetFsCallbacks(files.Callbacks());
  loader.SetImageLoader(KeepImageBytes, nullptr);
  std::string error, warn;
  const auto size = static_cast<unsigned int>(bytes.size());
  const bool loaded =
      IsGlb(bytes)
          ? loader.LoadBinaryFromMemory(&model, &error, &warn, bytes.data(), size, "")
          : loader.LoadASCIIFromString(&model, &error, &warn,
                                       reinterpret_cast<const char*>(bytes.data()), size, "");
  std::vector<unsigned char>().swap(bytes);
  if (!loaded) {
    if (!files.Refused().empty())
      throw std::runtime_error("cannot read the buffer " + files.Refused());
    const std::string why = FirstLine(error);
    throw std::runtime_error("cannot read the glTF" + (why.empty() ? "" : " (" + why + ")"));
  }
  for (const std::string& extension : model.extensionsRequired) {
    if (!kRead.contains(extension))
      throw std::runtime_error("requires the extension " + GltfFiles::Shown(extension) +
                               ", which is not read");
  }
  GltfMeshopt::Decode(model);
  GltfDraco::Decode(model);

  const GltfNodes nodes(model);
  const std::vector<int> drawn = nodes.Drawn(model);
  // Every instance's vertices are copied: a small file that places a large mesh many times
  // must not exhaust the memory before this is found out. Vertex ids are 32 bits, as the GL takes
  // them.
  std::size_t total = 0;
  for (const int n : drawn) {
    const int mesh = model.nodes[static_cast<std::size_t>(n)].mesh;
    if (static_cast<std::size_t>(mesh) >= model.meshes.size()) continue;  // refused below
    for (const tinygltf::Primitive& primitive :
         model.meshes[static_cast<std::size_t>(mesh)].primitives) {
      const auto position = primitive.attributes.find("POSITION");
      if (position != primitive.attributes.end() && position->second >= 0 &&
          static_cast<std::size_t>(position->second) < model.accessors.size())
        total +=
            std::min<std::size_t>(model.accessors[static_cast<std::size_t>(position->second)].count,
                                  std::numeric_limits<std::uint32_t>::max());
    }
    if (total >= std::numeric_limits<std::uint32_t>::max())
      throw std::runtime_error("the model has too many vertices");
  }

  Scene built;
  built.SetUp(UpDirection(1, false));
  Builder builder(model, files, nodes, built, textureSide);
  for (const int n : drawn) builder.AddNode(n);
  builder.Centre();
  for (const int n : drawn) builder.AddNode(n);
  builder.Finish();
  if (warning != nullptr) *warning = builder.Warning(path);
  LeftOutWords::Add(warning, path, LeftOutWords::Warning(builder.LeftOut()));
  if (built.Empty()) throw Empty(LeftOutWords::NothingToShow(path, builder.LeftOut()));
  scene = std::move(built);
}

}  // namespace

bool GltfReader::Read(const std::string& path, Scene& scene, std::string& error,
                      std::string* warning, int textureSide) {
  if (warning != nullptr) warning->clear();
  try {
    ReadInto(path, scene, warning, textureSide);
    return true;
  } catch (const Empty& e) {
    error = e.what();
  } catch (const std::bad_alloc&) {
    error = path + ": not enough memory to read the model";
  } catch (const std::exception& e) {
    error = path + ": " + e.what();
  }
  if (warning != nullptr) warning->clear();
  return false;
}

}  // namespace nuvhost::model

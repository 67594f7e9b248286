#include "model/ModelLoader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The general importer, for the formats our own readers leave to it; a build without it (the web
// page's) reads those formats alone.
#ifdef NUV_HAVE_IMPORTER
#include <assimp/material.h>
#include <assimp/metadata.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <malloc.h>

#include <assimp/Importer.hpp>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <glm/common.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>

#include "model/BoundsCentre.h"
#include "model/GltfReader.h"
#include "model/LeftOutWords.h"
#include "model/MeshNormals.h"
#include "model/MipmapChain.h"
#include "model/ObjMaterialReader.h"
#include "model/ObjReader.h"
#include "model/PlyReader.h"
#include "model/SkinPose.h"
#include "model/StlReader.h"
#include "model/TexturePath.h"
#include "model/TextureReader.h"
#include "model/VertexSharing.h"

namespace nuvhost::model {

namespace {

// What a model without a colour of its own is drawn in.
const glm::vec3 kNeutral(0.78f, 0.78f, 0.80f);

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string ExtensionOf(const std::string& path) {
  return Lower(std::filesystem::path(path).extension().string());
}

bool IsGltf(const std::string& path) {
  const std::string extension = ExtensionOf(path);
  return extension == ".gltf" || extension == ".glb";
}

#ifdef NUV_HAVE_IMPORTER
// A mesh's vertex not yet met.
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

std::string OneLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

bool IsDefaultMaterial(const aiMaterial* material) {
  aiString name;
  // The importer's stand-in for files without materials has a dull colour of its own.
  return material == nullptr || (material->Get(AI_MATKEY_NAME, name) == aiReturn_SUCCESS &&
                                 std::string(name.C_Str()) == AI_DEFAULT_MATERIAL_NAME);
}

glm::vec3 Clamp01(const aiColor4D& c) {
  return {Clamp01(c.r), Clamp01(c.g), Clamp01(c.b)};
}

// A material of another format in the metallic-roughness model, with its base colour (which
// goes into the corners' colours). Formats that have metallic-roughness factors (the importer's
// PBR keys) give them as they are; the others give Phong's terms, mapped so:
// - base colour: the diffuse colour (the base colour where the format has one);
// - roughness from the Blinn-Phong shininess n, whose lobe is about that of a GGX lobe of
//   alpha^2 = 2 / (n + 2), glTF's roughness being sqrt(alpha): (2 / (n + 2))^(1/4); a material
//   without shininess, or without highlight strength, is dull (0.8);
// - metalness, a guess from the highlight colour: a metal reflects in its own colour and
//   scatters next to nothing, so a bright highlight (brightest channel at least 0.5) that is
//   either tinted (saturation at least 0.3) or more than three times as bright as the diffuse
//   makes a metal whose base colour is the highlight colour; anything else is a dielectric;
// - opacity: the importer's (OBJ's d, or 1 - Tr; 3DS and Collada transparency; FBX opacity),
//   else 1 - its transparency factor; a material less than opaque is blended;
// - emission: the emissive colour as it is. Other formats draw both sides of their faces.
struct MappedMaterial {
  glm::vec3 baseColour = kNeutral;
  Material material;
};

MappedMaterial MapMaterial(const aiMaterial* m) {
  MappedMaterial out;
  if (IsDefaultMaterial(m)) return out;
  aiColor4D colour;
  if (m->Get(AI_MATKEY_BASE_COLOR, colour) == aiReturn_SUCCESS ||
      m->Get(AI_MATKEY_COLOR_DIFFUSE, colour) == aiReturn_SUCCESS)
    out.baseColour = Clamp01(colour);
  Material& material = out.material;
  float metallic = 0.0f, roughness = 0.0f;
  const bool pbr = m->Get(AI_MATKEY_METALLIC_FACTOR, metallic) == aiReturn_SUCCESS &&
                   m->Get(AI_MATKEY_ROUGHNESS_FACTOR, roughness) == aiReturn_SUCCESS;
  if (pbr) {
    material.metallic = metallic;
    material.roughness = roughness;
  } else {
    float shininess = 0.0f, strength = 1.0f;
    m->Get(AI_MATKEY_SHININESS_STRENGTH, strength);
    const bool shiny = m->Get(AI_MATKEY_SHININESS, shininess) == aiReturn_SUCCESS &&
                       shininess > 0.0f && strength > 0.0f && std::isfinite(shininess);
    material.roughness = shiny ? std::pow(2.0f / (shininess + 2.0f), 0.25f) : 0.8f;
    aiColor4D specular;
    if (m->Get(AI_MATKEY_COLOR_SPECULAR, specular) == aiReturn_SUCCESS && shiny) {
      const glm::vec3 s = Clamp01(specular) * std::min(strength, 1.0f);
      const float high = std::max({s.r, s.g, s.b}), low = std::min({s.r, s.g, s.b});
      const float saturation = high > 0.0f ? (high - low) / high : 0.0f;
      const float diffuse = std::max({out.baseColour.r, out.baseColour.g, out.baseColour.b});
      if (high >= 0.5f && (saturation >= 0.3f || high > 3.0f * diffuse)) {
        material.metallic = 1.0f;
        out.baseColour = s;
      }
    }
  }
  float opacity = 1.0f, transparency = 0.0f;
  if (m->Get(AI_MATKEY_OPACITY, opacity) != aiReturn_SUCCESS) {
    opacity = m->Get(AI_MATKEY_TRANSPARENCYFACTOR, transparency) == aiReturn_SUCCESS
                  ? 1.0f - transparency
                  : 1.0f;
  }
  material.opacity = std::isfinite(opacity) ? Clamp01(opacity) : 1.0f;
  if (material.opacity < 1.0f) material.alpha = Material::kBlend;
  aiColor4D emissive;
  if (m->Get(AI_MATKEY_COLOR_EMISSIVE, emissive) == aiReturn_SUCCESS) {
    const glm::vec3 e = Clamp01(emissive);
    // The format's colours are sRGB-encoded; the material's emission is linear.
    for (int i = 0; i < 3; ++i) material.emissive[i] = std::pow(e[i], 2.2f);
  }
  material.doubleSided = 1;
  return out;
}

// The up axis the file declares (its axis, and the sign of its sense), else the convention of
// its format.
UpDirection UpOf(const aiScene* model, const std::string& path) {
  int32_t declared = -1, sign = 1;
  if (model->mMetaData != nullptr && model->mMetaData->Get("UpAxis", declared) && declared >= 0 &&
      declared <= 2) {
    if (!model->mMetaData->Get("UpAxisSign", sign)) sign = 1;
    return UpDirection(declared, sign < 0);
  }
  const std::string extension = ExtensionOf(path);
  if (extension == ".stl" || extension == ".3mf" || extension == ".amf")
    return UpDirection(2, false);
  return UpDirection(1, false);
}

// Whether any material transforms texture coordinates.
bool HasUvTransforms(const aiScene* model) {
  for (unsigned m = 0; m < model->mNumMaterials; ++m) {
    const aiMaterial* material = model->mMaterials[m];
    if (material == nullptr) continue;
    for (unsigned p = 0; p < material->mNumProperties; ++p) {
      if (std::strcmp(material->mProperties[p]->mKey.C_Str(), _AI_MATKEY_UVTRANSFORM_BASE) == 0)
        return true;
    }
  }
  return false;
}

// The textures of a model's materials (base colour, normal and emission maps), each read once,
// into the scene; the files that could not be read are kept for one warning.
class MaterialTextures {
 public:
  // Textures larger than maxSide either way are reduced to it.
  MaterialTextures(const aiScene* model, const std::string& path, int maxSide, Scene& scene)
      : model_(model),
        folder_(std::filesystem::path(path).parent_path()),
        maxSide_(maxSide),
        scene_(scene) {}

  // The texture coordinates (of a mesh's channels) that the base-colour texture of a material
  // takes: the file's first set unless it says otherwise. Collada names the set by its number in
  // the file, where the importer keeps only the sets a mesh has, in their order: a set named
  // beyond the mesh's channels is its last one.
  static unsigned ChannelOf(const aiMaterial* material, const aiMesh* mesh) {
    if (material == nullptr) return 0;
    for (const aiTextureType type : {aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE}) {
      if (material->GetTextureCount(type) == 0) continue;
      int channel = 0;
      if (material->Get(AI_MATKEY_UVWSRC(type, 0), channel) != aiReturn_SUCCESS) return 0;
      if (channel < 0 || channel >= AI_MAX_NUMBER_OF_TEXTURECOORDS) return 0;
      auto named = static_cast<unsigned>(channel);
      while (named > 0 && !mesh->HasTextureCoords(named)) --named;
      return named;
    }
    return 0;
  }

  // Which of a material's textures: its base colour, its normal map or its emission's.
  enum class Kind { BaseColour, Normal, Emission };
  // The scene's texture of that kind for a material, or -1.
  int Of(unsigned material, Kind kind = Kind::BaseColour) {
    const auto key = std::make_pair(material, kind);
    const auto found = done_.find(key);
    if (found != done_.end()) return found->second;
    const int texture = Load(material, kind);
    done_.emplace(key, texture);
    return texture;
  }

  // One line for the textures that could not be read, or empty.
  std::string Warning(const std::string& path) const {
    if (failed_.empty()) return "";
    std::string text = path + ": cannot read the texture " + failed_.front();
    if (failed_.size() > 1) text += " (and " + std::to_string(failed_.size() - 1) + " more)";
    return text + "; drawn in the material's colour instead";
  }

 private:
  int Load(unsigned material, Kind kind) {
    if (material >= model_->mNumMaterials || model_->mMaterials[material] == nullptr) return -1;
    const aiMaterial* m = model_->mMaterials[material];
    aiString file;
    // A bump map (OBJ's map_Bump, the importer's height) holds heights, not normals: not read.
    const std::pair<aiTextureType, aiTextureType> types =
        kind == Kind::Normal ? std::make_pair(aiTextureType_NORMALS, aiTextureType_NORMAL_CAMERA)
        : kind == Kind::Emission
            ? std::make_pair(aiTextureType_EMISSIVE, aiTextureType_EMISSION_COLOR)
            : std::make_pair(aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE);
    if (m->GetTexture(types.first, 0, &file) != aiReturn_SUCCESS &&
        m->GetTexture(types.second, 0, &file) != aiReturn_SUCCESS)
      return -1;
    const std::string name = file.C_Str();
    if (name.empty()) return -1;
    std::string reason;
    std::optional<Texture> texture;
    if (const aiTexture* embedded = model_->GetEmbeddedTexture(name.c_str())) {
      if (embedded->pcData == nullptr) {
        reason = "no image data";
      } else if (embedded->mHeight == 0) {
        texture = TextureReader::Decode(reinterpret_cast<const std::uint8_t*>(embedded->pcData),
                                        embedded->mWidth, reason, maxSide_);
      } else if (embedded->mWidth <= static_cast<unsigned>(Texture::kMaxSide) &&
                 embedded->mHeight <= static_cast<unsigned>(Texture::kMaxSide)) {
        texture = MipmapChain::Fit(
            TextureReader::FromBgra(reinterpret_cast<const std::uint8_t*>(embedded->pcData),
                                    static_cast<int>(embedded->mWidth),
                                    static_cast<int>(embedded->mHeight)),
            maxSide_);
      } else {
        reason = "the image is too large";
      }
    } else if (const auto where = TexturePath::Find(name, folder_)) {
      texture = TextureReader::Read(where->string(), reason, maxSide_);
    } else {
      reason = "no such file";
    }
    const int index = texture ? scene_.AddTexture(std::move(*texture)) : -1;
    if (index < 0) failed_.push_back(name + (reason.empty() ? "" : " (" + reason + ")"));
    return index;
  }

  const aiScene* model_;
  std::filesystem::path folder_;
  int maxSide_;
  Scene& scene_;
  std::map<std::pair<unsigned, Kind>, int> done_;
  std::vector<std::string> failed_;
};

// A mesh placed in the world by the transforms of the nodes down to one that holds it, or a
// skinned mesh by its bones.
struct Instance {
  const aiMesh* mesh;
  unsigned index;  // in the scene's meshes
  glm::dmat4 transform;
  std::unique_ptr<const SkinPose> skin;  // null for a mesh without bones

  Instance(const aiMesh* placed, unsigned meshIndex, const glm::dmat4& nodeTransform,
           const aiScene* model)
      : mesh(placed),
        index(meshIndex),
        transform(nodeTransform),
        skin(SkinPose::Skinned(placed) ? std::make_unique<SkinPose>(model, placed, nodeTransform)
                                       : nullptr) {}

  const glm::dmat4& TransformOf(unsigned vertex) const {
    return skin ? skin->TransformOf(vertex) : transform;
  }
};

glm::dmat4 ToMatrix(const aiMatrix4x4& m) {
  // The importer's matrices are row-major, glm's column-major.
  return glm::dmat4(m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2, m.a3, m.b3, m.c3, m.d3, m.a4,
                    m.b4, m.c4, m.d4);
}

// The meshes the node tree places, with their transforms; a damaged tree's cycles or depth end
// the walk (a depth of 256 is beyond any real file).
void Walk(const aiScene* model, const aiNode* node, const glm::dmat4& parent, int depth,
          std::vector<Instance>& instances, std::vector<bool>& placed) {
  if (node == nullptr || depth > 256) return;
  const glm::dmat4 transform = parent * ToMatrix(node->mTransformation);
  for (unsigned i = 0; i < node->mNumMeshes && node->mMeshes != nullptr; ++i) {
    const unsigned index = node->mMeshes[i];
    if (index >= model->mNumMeshes || model->mMeshes[index] == nullptr) continue;
    instances.emplace_back(model->mMeshes[index], index, transform, model);
    placed[index] = true;
  }
  for (unsigned i = 0; i < node->mNumChildren && node->mChildren != nullptr; ++i)
    Walk(model, node->mChildren[i], transform, depth + 1, instances, placed);
}

// Every mesh where the nodes put it; a mesh no node holds (some readers leave point clouds so)
// where it is.
std::vector<Instance> InstancesOf(const aiScene* model) {
  std::vector<Instance> instances;
  std::vector<bool> placed(model->mNumMeshes, false);
  Walk(model, model->mRootNode, glm::dmat4(1.0), 0, instances, placed);
  for (unsigned i = 0; i < model->mNumMeshes; ++i) {
    if (!placed[i] && model->mMeshes[i] != nullptr)
      instances.emplace_back(model->mMeshes[i], i, glm::dmat4(1.0), model);
  }
  return instances;
}

// The centre of the bounds of every placed vertex, in double: a model far from the origin
// (georeferenced, or with large offsets, in its nodes or its vertices) is moved to the origin
// before its positions become floats, so that they keep their precision and the view of it is
// that of the same model at the origin.
glm::dvec3 CentreOf(const std::vector<Instance>& instances) {
  BoundsCentre bounds;
  for (const Instance& instance : instances) {
    const aiMesh* mesh = instance.mesh;
    if (mesh->mVertices == nullptr) continue;
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
      const aiVector3D& p = mesh->mVertices[v];
      bounds.Add(glm::dvec3(instance.TransformOf(v) * glm::dvec4(p.x, p.y, p.z, 1.0)));
    }
  }
  return bounds.Centre();
}
#endif

// Our own readers take the plain STL and OBJ files that carry the largest meshes, in a fraction
// of the importer's memory and time, giving what it would; false for a file they leave to it.
bool ReadOwn(const std::string& path, Scene& loaded, std::size_t& leftOut) {
  const std::string extension = ExtensionOf(path);
  const bool stl = extension == ".stl";
  if (!stl && extension != ".obj") return false;
  ReadMesh mesh;
  const ReadResult read =
      stl ? StlReader::Read(path, kNeutral, mesh) : ObjReader::Read(path, kNeutral, mesh);
  if (read != ReadResult::kRead) return false;
  loaded.SetUp(UpDirection(stl ? 2 : 1, false));
  // As below: STL's normals are never read, an OBJ's are kept where they agree with the
  // winding.
  if (!mesh.fileNormals || MeshNormals::AgainstWinding(mesh.vertices, mesh.indices))
    MeshNormals::Smooth(mesh.vertices, mesh.indices);
  leftOut = mesh.leftOut;
  loaded.AddMesh(std::move(mesh.vertices), std::move(mesh.indices));
  return true;
}

}  // namespace

bool ModelLoader::CheckFile(const std::string& path, std::string& error) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    error = errno == ENOENT || errno == ENOTDIR
                ? path + ": no such file"
                : path + ": cannot open the file: " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    error = path + ": is a folder, not a model file";
    return false;
  }
  // A FIFO or a device would block the open or the reads for ever, or act on the device.
  if (!S_ISREG(info.st_mode)) {
    error = path + ": is not a regular file";
    return false;
  }
  // Without blocking: it may have been swapped for a FIFO since.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": cannot open the file: " + std::strerror(errno);
    return false;
  }
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  if (!regular) {
    error = path + ": is not a regular file";
    return false;
  }
  return true;
}

bool ModelLoader::Load(const std::string& path, Scene& scene, std::string& error,
                       std::string* warning, int textureSide) {
  if (warning != nullptr) warning->clear();
  if (!CheckFile(path, error)) return false;
  // glTF by our own reader, which checks every reference the file makes before following it.
  if (IsGltf(path)) return GltfReader::Read(path, scene, error, warning, textureSide);

  Scene own;
  std::size_t leftOut = 0;
  if (ReadOwn(path, own, leftOut)) {
    if (own.Empty()) {
      error = LeftOutWords::NothingToShow(path, leftOut);
      return false;
    }
    LeftOutWords::Add(warning, path, LeftOutWords::Warning(leftOut));
    scene = std::move(own);
    return true;
  }

#ifdef NUV_HAVE_IMPORTER
  Assimp::Importer importer;
  // No normals from the importer: its smoothing step takes time that grows much faster than the
  // mesh (MeshNormals does it in linear time). No validation step either: it refuses point
  // clouds (meshes of vertices without faces), and every index is checked below.
  // The materials' texture-coordinate transforms (offset, scale, rotation) are applied to the
  // coordinates: Collada's and FBX's by the importer, in a set of their own where one set serves
  // textures with different transforms (glTF, whose reader applies its own, never comes here).
  // The importer's step takes time even where there is nothing to do, so it runs only where
  // there is.
  const aiScene* read = importer.ReadFile(path, aiProcess_Triangulate | aiProcess_SortByPType);
  if (read != nullptr && HasUvTransforms(read))
    read = importer.ApplyPostProcessing(aiProcess_TransformUVCoords);
  std::unique_ptr<aiScene> owned(read != nullptr ? importer.GetOrphanedScene() : nullptr);
  const aiScene* model = owned.get();
  if (model == nullptr) {
    const std::string reason = OneLine(importer.GetErrorString());
    error = path + ": cannot read the model" + (reason.empty() ? "" : " (" + reason + ")");
    return false;
  }
  // The readers free their own working data in many small pieces, which the allocator would
  // otherwise keep as the model's copies below grow beside the importer's scene.
  ::malloc_trim(0);

  // STL's facet normals are so often wrong that viewers ignore them.
  const bool ignoreNormals = ExtensionOf(path) == ".stl";
  Scene loaded;
  loaded.SetUp(UpOf(model, path));
  MaterialTextures textures(model, path, textureSide, loaded);
  // The scene's material for each of the importer's, made at its first use.
  std::map<unsigned, int> materials;
  const std::vector<Instance> instances = InstancesOf(model);
  const glm::dvec3 centre = CentreOf(instances);
  // How many instances of each mesh are still to be read.
  std::vector<unsigned> uses(model->mNumMeshes, 0);
  for (const Instance& instance : instances) ++uses[instance.index];

  // Every instance's distinct triangle corners, one after the other, and their indices (three a
  // triangle), with where each instance's indices begin and end and whether its normals are to
  // be worked out; its points; its segments' ends.
  std::vector<Vertex> vertices, points, lines;
  std::vector<std::uint32_t> indices;
  struct Part {
    std::size_t firstIndex, endIndex;
    bool work;
  };
  std::vector<Part> parts;
  std::size_t totalVertices = 0, totalIndices = 0;
  for (const Instance& instance : instances) {
    if (instance.mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE) {
      totalVertices += instance.mesh->mNumVertices;
      totalIndices += static_cast<std::size_t>(instance.mesh->mNumFaces) * 3;
    }
  }
  // Indices of 32 bits, as the GL takes them.
  if (totalVertices > std::numeric_limits<std::uint32_t>::max()) {
    error = path + ": the model has too many vertices";
    return false;
  }
  indices.reserve(totalIndices);
  for (const Instance& instance : instances) {
    // The importer's copy of a mesh goes as soon as its last instance is read, and on the way
    // what that instance no longer needs (the faces read, ignored normals), so that the copies
    // here grow as the importer's shrinks.
    struct Release {
      aiMesh*& mesh;
      unsigned& uses;
      ~Release() {
        if (--uses > 0) return;
        delete mesh;
        mesh = nullptr;
        ::malloc_trim(0);
      }
    } release{owned->mMeshes[instance.index], uses[instance.index]};
    const bool last = release.uses == 1;
    const aiMesh* mesh = instance.mesh;
    if (mesh->mVertices == nullptr) continue;
    const aiMaterial* material = mesh->mMaterialIndex < model->mNumMaterials
                                     ? model->mMaterials[mesh->mMaterialIndex]
                                     : nullptr;
    const MappedMaterial mapped = MapMaterial(material);
    const glm::vec3 materialColour = mapped.baseColour;
    const unsigned channel = MaterialTextures::ChannelOf(material, mesh);
    const bool hasUv = mesh->HasTextureCoords(channel);
    int sceneMaterial = -1;
    if (!IsDefaultMaterial(material)) {
      // A blended material is made again for each mesh drawn in it, so that the renderer's order
      // of blended surfaces, back to front, is mesh by mesh (within what a scene takes).
      const auto made = materials.find(mesh->mMaterialIndex);
      if (made != materials.end() &&
          (!mapped.material.Blended() || loaded.Materials().size() >= Scene::kMaxMaterials)) {
        sceneMaterial = made->second;
      } else {
        // The normal and emission maps on the base colour's coordinates; an emission map
        // without an emissive colour is taken at full strength.
        Material withMaps = mapped.material;
        if (hasUv) {
          using Kind = MaterialTextures::Kind;
          withMaps.normal.texture = textures.Of(mesh->mMaterialIndex, Kind::Normal);
          withMaps.emission.texture = textures.Of(mesh->mMaterialIndex, Kind::Emission);
          const float* e = withMaps.emissive;
          if (withMaps.emission.texture >= 0 && e[0] == 0.0f && e[1] == 0.0f && e[2] == 0.0f)
            withMaps.emissive[0] = withMaps.emissive[1] = withMaps.emissive[2] = 1.0f;
        }
        sceneMaterial = loaded.AddMaterial(withMaps);
        materials.emplace(mesh->mMaterialIndex, sceneMaterial);
      }
    }
    const bool withMapsOnly =
        hasUv && sceneMaterial >= 0 &&
        (loaded.Materials()[static_cast<std::size_t>(sceneMaterial)].normal.texture >= 0 ||
         loaded.Materials()[static_cast<std::size_t>(sceneMaterial)].emission.texture >= 0);
    const bool vertexColours = mesh->HasVertexColors(0);
    const bool hasNormals = mesh->HasNormals() && !ignoreNormals;
    if (ignoreNormals && last) {
      delete[] release.mesh->mNormals;
      release.mesh->mNormals = nullptr;
    }
    const int texture = hasUv ? textures.Of(mesh->mMaterialIndex) : -1;
    const glm::dmat3 turnNormal = glm::transpose(glm::inverse(glm::dmat3(instance.transform)));
    // A mirroring transform would turn the faces inside out: their winding is turned back.
    const bool mirrored = glm::determinant(glm::dmat3(instance.transform)) < 0.0;
    const SkinPose* skin = instance.skin.get();
    // Which of the mesh's vertices were counted as left out, made at the first one.
    std::vector<bool> counted;
    auto corner = [&](unsigned index) {
      Vertex v{};
      const aiVector3D& p = mesh->mVertices[index];
      // Judged where the file puts it, before the model is moved to the origin.
      const glm::dvec3 at(instance.TransformOf(index) * glm::dvec4(p.x, p.y, p.z, 1.0));
      const glm::vec3 placed(at - centre);
      const bool takes = BoundsCentre::Takes(at);
      for (int i = 0; i < 3; ++i) v.position[i] = takes ? placed[i] : BoundsCentre::kLeftOut;
      if (!takes) {
        if (counted.empty()) counted.assign(mesh->mNumVertices, false);
        if (!counted[index]) ++leftOut;
        counted[index] = true;
      }
      if (hasNormals) {
        const aiVector3D& n = mesh->mNormals[index];
        const glm::vec3 turned((skin != nullptr ? skin->NormalTransformOf(index) : turnNormal) *
                               glm::dvec3(n.x, n.y, n.z));
        for (int i = 0; i < 3; ++i) v.normal[i] = turned[i];
      }
      glm::vec3 colour = materialColour;
      if (vertexColours) {
        const aiColor4D& c = mesh->mColors[0][index];
        colour = {Clamp01(c.r), Clamp01(c.g), Clamp01(c.b)};
      }
      v.colour[0] = colour.r;
      v.colour[1] = colour.g;
      v.colour[2] = colour.b;
      if (texture >= 0 || withMapsOnly) {
        const aiVector3D& uv = mesh->mTextureCoords[channel][index];
        v.uv[0] = uv.x;
        v.uv[1] = uv.y;
        v.texture = texture;
      }
      v.material = sceneMaterial;
      return v;
    };
    // Vertices without faces: a point cloud.
    if (mesh->mNumFaces == 0 || mesh->mFaces == nullptr) {
      for (unsigned v = 0; v < mesh->mNumVertices; ++v) points.push_back(corner(v));
      continue;
    }
    // Each distinct corner once (a file read corner by corner holds most of them several times),
    // within the instance alone, so that the normals worked out for one never reach another.
    const std::size_t base = vertices.size(), firstIndex = indices.size();
    std::vector<Vertex> distinct;
    VertexSharing sharing(distinct);
    std::vector<std::uint32_t> shared;
    const bool triangles = (mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE) != 0;
    if (triangles) shared.assign(mesh->mNumVertices, kNone);
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      const unsigned* i = face.mIndices;
      if (face.mNumIndices < 1 || face.mNumIndices > 3 || i == nullptr ||
          !std::all_of(i, i + face.mNumIndices,
                       [mesh](unsigned index) { return index < mesh->mNumVertices; }))
        continue;
      if (face.mNumIndices == 3 && triangles) {
        const auto at = [&](unsigned k) {
          std::uint32_t& index = shared[i[k]];
          if (index == kNone) index = sharing.Add(corner(i[k]));
          return static_cast<std::uint32_t>(base + index);
        };
        const std::uint32_t a = at(0), b = at(1), c = at(2);
        if (skin != nullptr ? skin->Mirrors(i[0], i[1], i[2]) : mirrored) {
          indices.insert(indices.end(), {a, c, b});
        } else {
          indices.insert(indices.end(), {a, b, c});
        }
      } else if (face.mNumIndices != 3) {
        std::vector<Vertex>& to = face.mNumIndices == 2 ? lines : points;
        for (unsigned k = 0; k < face.mNumIndices; ++k) to.push_back(corner(i[k]));
      }
      if (last) {
        aiFace& done = release.mesh->mFaces[f];
        delete[] done.mIndices;
        done.mIndices = nullptr;
        done.mNumIndices = 0;
        if ((f & 0xfffffu) == 0xfffffu) ::malloc_trim(0);
      }
    }
    std::vector<std::uint32_t>().swap(shared);
    if (vertices.empty()) {
      vertices = std::move(distinct);
    } else {
      vertices.insert(vertices.end(), distinct.begin(), distinct.end());
    }
    if (indices.size() == firstIndex) continue;
    // Normals from the winding where the file has none, or none to trust: most of its faces lit
    // from inside would draw the model nearly black.
    const bool work = ignoreNormals || !hasNormals ||
                      MeshNormals::AgainstWinding(vertices, std::span(indices).subspan(firstIndex));
    parts.push_back({firstIndex, indices.size(), work});
  }
  if (warning != nullptr) *warning = textures.Warning(path);
  LeftOutWords::Add(warning, path, LeftOutWords::Warning(leftOut));
  // Everything needed is out of the importer's scene: let the rest of it go before the normals
  // are worked out.
  owned.reset();
  ::malloc_trim(0);

  for (const Part& part : parts) {
    if (part.work)
      MeshNormals::Smooth(
          vertices, std::span(indices).subspan(part.firstIndex, part.endIndex - part.firstIndex));
  }
  loaded.AddMesh(std::move(vertices), std::move(indices));
  for (const Vertex& point : points) loaded.AddPoint(point);
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) loaded.AddLine(lines[i], lines[i + 1]);
  if (loaded.Empty()) {
    if (warning != nullptr) warning->clear();
    error = LeftOutWords::NothingToShow(path, leftOut);
    return false;
  }
  scene = std::move(loaded);
  return true;
#else
  // OBJ files with materials, which our own reader leaves to the importer.
  if (ExtensionOf(path) == ".obj")
    return ObjMaterialReader::Read(path, scene, error, warning, textureSide);
  if (ExtensionOf(path) == ".ply") return PlyReader::Read(path, scene, error, warning);
  error = path + ": not a format this build reads (glTF, GLB, STL, OBJ, PLY)";
  return false;
#endif
}

}  // namespace nuvhost::model

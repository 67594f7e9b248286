#include "render/ModelLoader.h"

#include <assimp/material.h>
#include <assimp/metadata.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <glm/common.hpp>
#include <limits>
#include <span>

#include "render/MeshNormals.h"

namespace nuvhost::render {

namespace {

// What a model without a colour of its own is drawn in.
const glm::vec3 kNeutral(0.78f, 0.78f, 0.80f);

std::string OneLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

glm::vec3 MaterialColour(const aiMaterial* material) {
  if (material == nullptr) return kNeutral;
  aiString name;
  // The importer's stand-in for files without materials has a dull colour of its own.
  if (material->Get(AI_MATKEY_NAME, name) == aiReturn_SUCCESS &&
      std::string(name.C_Str()) == AI_DEFAULT_MATERIAL_NAME) {
    return kNeutral;
  }
  aiColor4D colour;
  if (material->Get(AI_MATKEY_BASE_COLOR, colour) == aiReturn_SUCCESS ||
      material->Get(AI_MATKEY_COLOR_DIFFUSE, colour) == aiReturn_SUCCESS) {
    return {Clamp01(colour.r), Clamp01(colour.g), Clamp01(colour.b)};
  }
  return kNeutral;
}

std::string ExtensionOf(const std::string& path) {
  return Lower(std::filesystem::path(path).extension().string());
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

// Moves the corners so that the centre of their bounds is at the origin, in double: a model far
// from the origin (georeferenced, or with large offsets) keeps every bit of the float positions
// it has, and the view of it is that of the same model at the origin.
void Recentre(std::vector<Vertex>& corners) {
  glm::dvec3 lo(std::numeric_limits<double>::infinity()), hi(-lo);
  for (const Vertex& v : corners) {
    const glm::dvec3 p(v.position[0], v.position[1], v.position[2]);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  if (!(lo.x <= hi.x)) return;
  const glm::dvec3 centre = (lo + hi) * 0.5;
  for (Vertex& v : corners) {
    for (int i = 0; i < 3; ++i)
      v.position[i] = static_cast<float>(static_cast<double>(v.position[i]) - centre[i]);
  }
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

bool ModelLoader::Load(const std::string& path, Scene& scene, std::string& error) {
  if (!CheckFile(path, error)) return false;

  Assimp::Importer importer;
  // No normals from the importer: its smoothing step takes time that grows much faster than the
  // mesh (MeshNormals does it in linear time).
  importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE,
                              aiPrimitiveType_POINT | aiPrimitiveType_LINE);
  const aiScene* model =
      importer.ReadFile(path, aiProcess_Triangulate | aiProcess_PreTransformVertices |
                                  aiProcess_SortByPType | aiProcess_ValidateDataStructure);
  if (model == nullptr) {
    const std::string reason = OneLine(importer.GetErrorString());
    error = path + ": cannot read the model" + (reason.empty() ? "" : " (" + reason + ")");
    return false;
  }

  // STL's facet normals are so often wrong that viewers ignore them.
  const bool ignoreNormals = ExtensionOf(path) == ".stl";
  Scene loaded;
  loaded.SetUp(UpOf(model, path));
  // Every mesh's corners, one after the other, and where each mesh's end and whether its normals
  // are to be worked out.
  std::vector<Vertex> corners;
  std::vector<std::pair<std::size_t, bool>> meshes;
  std::size_t total = 0;
  for (unsigned m = 0; m < model->mNumMeshes; ++m) {
    const aiMesh* mesh = model->mMeshes[m];
    if (mesh != nullptr && (mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE))
      total += static_cast<std::size_t>(mesh->mNumFaces) * 3;
  }
  corners.reserve(total);
  for (unsigned m = 0; m < model->mNumMeshes; ++m) {
    const aiMesh* mesh = model->mMeshes[m];
    if (mesh == nullptr || !(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) continue;
    const glm::vec3 materialColour = MaterialColour(mesh->mMaterialIndex < model->mNumMaterials
                                                        ? model->mMaterials[mesh->mMaterialIndex]
                                                        : nullptr);
    const bool vertexColours = mesh->HasVertexColors(0);
    auto corner = [&](unsigned index) {
      Vertex v{};
      const aiVector3D& p = mesh->mVertices[index];
      v.position[0] = p.x;
      v.position[1] = p.y;
      v.position[2] = p.z;
      if (mesh->HasNormals()) {
        const aiVector3D& n = mesh->mNormals[index];
        v.normal[0] = n.x;
        v.normal[1] = n.y;
        v.normal[2] = n.z;
      }
      glm::vec3 colour = materialColour;
      if (vertexColours) {
        const aiColor4D& c = mesh->mColors[0][index];
        colour = {Clamp01(c.r), Clamp01(c.g), Clamp01(c.b)};
      }
      v.colour[0] = colour.r;
      v.colour[1] = colour.g;
      v.colour[2] = colour.b;
      return v;
    };
    const std::size_t first = corners.size();
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      if (face.mNumIndices != 3) continue;
      const unsigned* i = face.mIndices;
      if (i[0] >= mesh->mNumVertices || i[1] >= mesh->mNumVertices || i[2] >= mesh->mNumVertices) {
        continue;
      }
      for (int k = 0; k < 3; ++k) corners.push_back(corner(i[k]));
    }
    // Normals from the winding where the file has none, or none to trust: most of its faces lit
    // from inside would draw the model nearly black.
    const bool work = ignoreNormals || !mesh->HasNormals() ||
                      MeshNormals::AgainstWinding(std::span(corners).subspan(first));
    meshes.emplace_back(corners.size(), work);
  }
  // Everything needed is out of the importer's scene: let it go before the copies below.
  importer.FreeScene();

  Recentre(corners);
  std::size_t first = 0;
  for (const auto& [end, work] : meshes) {
    if (work) MeshNormals::Smooth(std::span(corners).subspan(first, end - first));
    first = end;
  }
  loaded.AddTriangles(std::move(corners));
  if (loaded.Empty()) {
    error = path + ": the model has no triangles to show";
    return false;
  }
  scene = std::move(loaded);
  return true;
}

}  // namespace nuvhost::render

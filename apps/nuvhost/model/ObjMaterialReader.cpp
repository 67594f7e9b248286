/*
 * Turns OBJ text and the material files it names into a Scene. The bytes are read whole, stripped
 * of skin weight lines and given to tinyobjloader, which calls back into MaterialFiles for the
 * materials. Textures are then read once per file, the positions are measured for their centre,
 * and the faces are unrolled into a flat list of corners, three to a triangle. Normals are settled
 * over that whole list before the scene takes it. Everything is built in a local scene, and the
 * caller's is replaced only at the end, so a failure on the way leaves it as it was.
 */
#include "model/ObjMaterialReader.h"

#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <glm/vec3.hpp>
#include <iterator>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "model/BoundsCentre.h"
#include "model/LeftOutWords.h"
#include "model/MeshNormals.h"
#include "model/ModelLoader.h"
#include "model/TexturePath.h"
#include "model/TextureReader.h"

namespace nuvhost::model {

namespace {

// What a face without a material, or a material without a colour, is drawn in.
const glm::vec3 kNeutral(0.78f, 0.78f, 0.80f);

// Errors here are one line, while the parser may report several. Without a line feed, find gives
// npos and the whole text is kept; empty text gives an empty line.
std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

// The material files an OBJ names, read from its folder: regular files only, so that a FIFO or
// a device under a material file's name cannot hold or flood the reader.
class MaterialFiles : public tinyobj::MaterialReader {
 public:
  explicit MaterialFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

  bool operator()(const std::string& name, std::vector<tinyobj::material_t>* materials,
                  std::map<std::string, int>* names, std::string* warning,
                  std::string* error) override {
    // For a bare "model.obj" the parent path is empty, which stands for the current directory.
    const std::string path = (folder_.empty() ? std::filesystem::path(".") : folder_) / name;
    std::string refused;
    // An empty name would make the path the folder itself. Giving false does not fail the OBJ: the
    // parser goes on without these materials, and faces left without one are drawn in kNeutral.
    if (name.empty() || !ModelLoader::CheckFile(path, refused)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Fills names with each material's index in materials, the number that faces later carry in
    // material_ids. Once the file is open the result is true, whatever LoadMtl reports.
    tinyobj::LoadMtl(names, materials, &in, warning, error);
    return true;
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace

bool ObjMaterialReader::Read(const std::string& path, Scene& scene, std::string& error,
                             std::string* warning, int textureSide) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!ModelLoader::CheckFile(path, error)) return false;
  std::ifstream file(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (!file.good() && !file.eof()) {
    error = path + ": cannot read the file";
    return false;
  }
  // Skin weights ("vw" lines) are not drawn, and the parser's reading of their joints takes
  // any number into an int: such lines go before it sees them.
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    // The parser ends a line at a CR as at a LF.
    const std::size_t next = std::min(bytes.find_first_of("\r\n", at), bytes.size() - 1) + 1;
    // The min keeps start within this line when only blanks are left. In "v 1 2 3\nvw 0 1\n" the
    // first piece is bytes 0 to 7 and is kept; the second starts at 8 and is dropped with its line
    // end.
    const std::size_t start = std::min(bytes.find_first_not_of(" \t", at), next);
    const bool weights = next - start >= 3 && bytes[start] == 'v' && bytes[start + 1] == 'w' &&
                         (bytes[start + 2] == ' ' || bytes[start + 2] == '\t');
    if (!weights) text.append(bytes, at, next - at);
    at = next;
  }
  std::istringstream in(std::move(text));
  tinyobj::attrib_t attrib;
  std::vector<tinyobj::shape_t> shapes;
  std::vector<tinyobj::material_t> materials;
  std::string parseWarning, parseError;
  MaterialFiles mtl(folder);
  // The fallback would fill in white vertex colours where the file has none; colours are taken
  // from the materials below, so it is off.
  if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &parseWarning, &parseError, &in, &mtl,
                        /*triangulate=*/true, /*default_vcols_fallback=*/false)) {
    const std::string why = FirstLine(parseError);
    error = path + ": cannot be read as OBJ" + (why.empty() ? "" : ": " + why);
    return false;
  }

  Scene loaded;
  loaded.SetUp(UpDirection(1, false));
  // Each material's texture, read once: its index in the scene, or -1.
  std::vector<int> textureOf(materials.size(), -1);
  std::vector<std::string> unread;
  std::map<std::string, int> byFile;
  for (std::size_t m = 0; m < materials.size(); ++m) {
    const std::string& written = materials[m].diffuse_texname;
    if (written.empty()) continue;
    const std::optional<std::filesystem::path> found = TexturePath::Find(written, folder);
    std::string reason;
    if (!found) {
      unread.push_back(written + " (not found)");
      continue;
    }
    // Keyed by the path found, not the name written, so that materials naming one file in
    // different ways can share one texture.
    if (const auto known = byFile.find(found->string()); known != byFile.end()) {
      textureOf[m] = known->second;
      continue;
    }
    std::optional<Texture> texture = TextureReader::Read(found->string(), reason, textureSide);
    if (!texture) {
      std::string named = written;
      named.append(" (").append(reason).append(")");
      unread.push_back(std::move(named));
      continue;
    }
    textureOf[m] = loaded.AddTexture(std::move(*texture));
    byFile[found->string()] = textureOf[m];
  }

  // The positions are moved by the bounds' centre before they become floats.
  BoundsCentre bounds;
  std::size_t leftOut = 0;
  // Goes over every position in the file, whether or not a face uses it, for both the centre and
  // the count left out.
  for (std::size_t v = 0; v + 2 < attrib.vertices.size(); v += 3) {
    const glm::dvec3 p(attrib.vertices[v], attrib.vertices[v + 1], attrib.vertices[v + 2]);
    bounds.Add(p);
    leftOut += BoundsCentre::Takes(p) ? 0 : 1;
  }
  const glm::dvec3 centre = bounds.Centre();

  std::vector<Vertex> corners;
  // One flag for the whole model: a single corner without a normal has them all computed anew, so
  // file and computed normals are never mixed.
  bool fileNormals = true;
  for (const tinyobj::shape_t& shape : shapes) {
    const tinyobj::mesh_t& mesh = shape.mesh;
    // Where the current face begins in mesh.indices, which holds the faces' corners back to back.
    std::size_t first = 0;
    for (std::size_t f = 0; f < mesh.num_face_vertices.size(); ++f) {
      const std::size_t count = mesh.num_face_vertices[f];
      const int material = f < mesh.material_ids.size() ? mesh.material_ids[f] : -1;
      const bool known = material >= 0 && static_cast<std::size_t>(material) < materials.size();
      const glm::vec3 colour = known ? glm::vec3(Clamp01(materials[material].diffuse[0]),
                                                 Clamp01(materials[material].diffuse[1]),
                                                 Clamp01(materials[material].diffuse[2]))
                                     : kNeutral;
      const int texture = known ? textureOf[material] : -1;
      // A face that has not three corners adds nothing, yet first still steps over its indices, or
      // the faces after it would read the wrong ones.
      for (std::size_t k = 0; count == 3 && k < 3; ++k) {
        const tinyobj::index_t& index = mesh.indices[first + k];
        Vertex corner{};
        // A negative index fails the range test below too: -1 becomes the largest size_t, times 3
        // wraps to 3 below zero, and p + 2 is again the largest value.
        const auto p = static_cast<std::size_t>(index.vertex_index) * 3;
        for (int c = 0; c < 3; ++c) {
          corner.position[c] =
              p + 2 < attrib.vertices.size()
                  ? static_cast<float>(static_cast<double>(attrib.vertices[p + c]) - centre[c])
                  : BoundsCentre::kLeftOut;
          corner.colour[c] = colour[c];
        }
        if (index.normal_index >= 0 &&
            static_cast<std::size_t>(index.normal_index) * 3 + 2 < attrib.normals.size()) {
          for (int c = 0; c < 3; ++c)
            corner.normal[c] = attrib.normals[static_cast<std::size_t>(index.normal_index) * 3 + c];
        } else {
          fileNormals = false;
        }
        // Decided corner by corner: without a texture that was read, or a coordinate in range, the
        // corner keeps just the material's colour.
        if (texture >= 0 && index.texcoord_index >= 0 &&
            static_cast<std::size_t>(index.texcoord_index) * 2 + 1 < attrib.texcoords.size()) {
          corner.uv[0] = attrib.texcoords[static_cast<std::size_t>(index.texcoord_index) * 2];
          corner.uv[1] = attrib.texcoords[static_cast<std::size_t>(index.texcoord_index) * 2 + 1];
          corner.texture = texture;
        }
        corners.push_back(corner);
      }
      first += count;
    }
  }
  // The file's normals where they agree with the faces' winding, else normals from the winding.
  if (!fileNormals || MeshNormals::AgainstWinding(corners)) MeshNormals::Smooth(corners);
  loaded.AddTriangles(std::move(corners));
  // Tested before any warning is added, so a file with nothing to show gives an error alone.
  if (loaded.Empty()) {
    error = LeftOutWords::NothingToShow(path, leftOut);
    return false;
  }
  LeftOutWords::Add(warning, path, LeftOutWords::Warning(leftOut));
  if (!unread.empty()) {
    std::string text = "textures not read:";
    for (const std::string& name : unread) text += " " + name;
    LeftOutWords::Add(warning, path, text);
  }
  scene = std::move(loaded);
  return true;
}

}  // namespace nuvhost::model

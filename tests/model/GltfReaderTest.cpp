// Our glTF reader on small files made here: each feature on the scene it gives, plain files
// against the general importer, and damaged or hostile files, each of which must end in one line
// naming the file and what in it is wrong.
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <draco/compression/encode.h>
#include <draco/mesh/mesh.h>
#include <gtest/gtest.h>
#include <meshoptimizer.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <assimp/Importer.hpp>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <glm/geometric.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Base64.h"
#include "ExpectNear.h"
#include "TempFolder.h"
#include "model/GltfReader.h"
#include "model/ModelImport.h"

namespace {

using nuvhost::model::Material;
using nuvtestsupport::Base64;

using nlohmann::json;
using nuvhost::model::GltfReader;
using nuvhost::model::ImportLimits;
using nuvhost::model::ModelImport;
using nuvhost::model::Scene;
using nuvhost::model::Vertex;

constexpr int kByte = 5120, kUnsignedByte = 5121, kShort = 5122, kUnsignedShort = 5123,
              kUnsignedInt = 5125, kFloat = 5126;

// A glTF model being made: one buffer, a view and an accessor for each array added, and the
// rest of the JSON as the test writes it.
class Model {
 public:
  json doc = {{"asset", {{"version", "2.0"}}}};

  // Values packed as `componentType`, `type` ("VEC3") elements; gives the accessor's index.
  int Add(const std::vector<double>& values, const char* type, int componentType = kFloat,
          bool normalized = false) {
    const std::size_t first = bytes.size();
    for (const double v : values) Put(v, componentType);
    while (bytes.size() % 4 != 0) bytes.push_back('\0');
    json view = {{"buffer", 0}, {"byteOffset", first}, {"byteLength", bytes.size() - first}};
    doc["bufferViews"].push_back(view);
    const int components = std::strcmp(type, "SCALAR") == 0 ? 1 : type[3] - '0';
    json accessor = {{"bufferView", doc["bufferViews"].size() - 1},
                     {"componentType", componentType},
                     {"count", values.size() / static_cast<std::size_t>(components)},
                     {"type", type}};
    if (normalized) accessor["normalized"] = true;
    doc["accessors"].push_back(accessor);
    return static_cast<int>(doc["accessors"].size() - 1);
  }

  // One mesh of one primitive of these attributes, held by one node that the scene holds.
  json& Primitive(const json& attributes, int indices = -1, int mode = -1) {
    json primitive = {{"attributes", attributes}};
    if (indices >= 0) primitive["indices"] = indices;
    if (mode >= 0) primitive["mode"] = mode;
    doc["meshes"] = json::array({{{"primitives", json::array({primitive})}}});
    doc["nodes"] = json::array({{{"mesh", 0}}});
    doc["scenes"] = json::array({{{"nodes", {0}}}});
    doc["scene"] = 0;
    return doc["meshes"][0]["primitives"][0];
  }

  // As .gltf, the buffer a data URI (or the file `binName`, which is then written as well).
  // `more`: buffers after the first, as they are.
  std::string Text(const std::string& binName = "", const json& more = json::array()) const {
    json out = doc;
    out["buffers"] = json::array(
        {{{"byteLength", bytes.size()},
          {"uri",
           binName.empty() ? "data:application/octet-stream;base64," + Base64(bytes) : binName}}});
    for (const json& buffer : more) out["buffers"].push_back(buffer);
    return out.dump();
  }

  std::string Glb(const json& more = json::array()) const {
    json out = doc;
    out["buffers"] = json::array({{{"byteLength", bytes.size()}}});
    for (const json& buffer : more) out["buffers"].push_back(buffer);
    std::string text = out.dump();
    while (text.size() % 4 != 0) text += ' ';
    std::string glb = "glTF";
    auto word = [&glb](std::uint32_t v) { glb.append(reinterpret_cast<const char*>(&v), 4); };
    word(2);
    word(static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + bytes.size()));
    word(static_cast<std::uint32_t>(text.size()));
    word(0x4E4F534A);
    glb += text;
    word(static_cast<std::uint32_t>(bytes.size()));
    word(0x004E4942);
    glb += bytes;
    return glb;
  }

  std::string bytes;

 private:
  void Put(double v, int componentType) {
    auto raw = [this](auto value) {
      bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    switch (componentType) {
      case kByte:
        raw(static_cast<std::int8_t>(v));
        break;
      case kUnsignedByte:
        raw(static_cast<std::uint8_t>(v));
        break;
      case kShort:
        raw(static_cast<std::int16_t>(v));
        break;
      case kUnsignedShort:
        raw(static_cast<std::uint16_t>(v));
        break;
      case kUnsignedInt:
        raw(static_cast<std::uint32_t>(v));
        break;
      default:
        raw(static_cast<float>(v));
        break;
    }
  }
};

// A box x [-1, 1], y [0, 4], z [-1, 1] of 8 corners and 12 triangles, counter-clockwise from
// outside.
const std::vector<double> kBox = {-1, 0, -1, 1, 0, -1, 1, 4, -1, -1, 4, -1,
                                  -1, 0, 1,  1, 0, 1,  1, 4, 1,  -1, 4, 1};
const std::vector<double> kBoxIndices = {0, 3, 2, 0, 2, 1, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                         2, 3, 7, 2, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};

// The box's corners, each coordinate v as v * scale + shift.
std::vector<double> BoxTimes(double scale, double shift) {
  std::vector<double> out(kBox.size());
  std::transform(kBox.begin(), kBox.end(), out.begin(),
                 [&](double v) { return v * scale + shift; });
  return out;
}

Model Box() {
  Model model;
  const int positions = model.Add(kBox, "VEC3");
  const int indices = model.Add(kBoxIndices, "SCALAR", kUnsignedShort);
  model.Primitive({{"POSITION", positions}}, indices);
  return model;
}

class GltfReaderTest : public TempFolder {
 protected:
  // The scene read from `content` written as `name`; a failure to read fails the test.
  Scene Read(const std::string& name, const std::string& content) {
    Scene scene;
    std::string error;
    EXPECT_TRUE(GltfReader::Read(Write(name, content), scene, error, &warning_)) << error;
    return scene;
  }
  // The error reading it gives, which must be one line naming the file.
  std::string Error(const std::string& name, const std::string& content) {
    const std::string path = Write(name, content);
    Scene scene;
    std::string error;
    EXPECT_FALSE(GltfReader::Read(path, scene, error)) << name;
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    return error;
  }

  std::string warning_;
};

void ExpectBounds(const Scene& scene, const glm::vec3& min, const glm::vec3& max) {
  EXPECT_XYZ_NEAR(scene.Min(), min.x, min.y, min.z, 1e-4);
  EXPECT_XYZ_NEAR(scene.Max(), max.x, max.y, max.z, 1e-4);
}

// The triangles' normals from their winding, all pointing away from the centre: nothing turned
// inside out.
void ExpectOutward(const Scene& scene) {
  for (std::size_t t = 0; t < scene.TriangleCount(); ++t) {
    const auto p = [&](int k) {
      const Vertex& v = scene.Corner(3 * t + static_cast<std::size_t>(k));
      return glm::vec3(v.position[0], v.position[1], v.position[2]);
    };
    const glm::vec3 face = glm::cross(p(1) - p(0), p(2) - p(0));
    EXPECT_GT(glm::dot(face, (p(0) + p(1) + p(2)) / 3.0f - scene.Centre()), 0.0f)
        << "triangle " << t;
  }
}

// ---- Geometry: what the scene holds for each way the file may put it.

const struct GeometryCase {
  const char* name;
  std::function<Model()> make;
  std::size_t triangles, lines, points;
  glm::vec3 min, max;
} geometryCases[] = {
    {"IndexedBoxCentred", Box, 12, 0, 0, {-1, -2, -1}, {1, 2, 1}},
    {"WithoutIndices",
     [] {
       Model m;
       std::vector<double> corners;
       for (const double i : kBoxIndices)
         corners.insert(corners.end(), kBox.begin() + static_cast<long>(3 * i),
                        kBox.begin() + static_cast<long>(3 * i + 3));
       m.Primitive({{"POSITION", m.Add(corners, "VEC3")}});
       return m;
     },
     12,
     0,
     0,
     {-1, -2, -1},
     {1, 2, 1}},
    // Scaled 2 along X, then turned a quarter about Z (X onto Y): 4 wide along Y, 4 tall along X.
    {"TranslationRotationScale",
     [] {
       Model m = Box();
       m.doc["nodes"][0]["translation"] = {10, 0, 0};
       m.doc["nodes"][0]["rotation"] = {0, 0, std::sqrt(0.5), std::sqrt(0.5)};
       m.doc["nodes"][0]["scale"] = {2, 1, 1};
       return m;
     },
     12,
     0,
     0,
     {-2, -2, -1},
     {2, 2, 1}},
    // A parent's matrix (column-major: doubled) times its child's translation.
    {"MatrixOfAParent",
     [] {
       Model m = Box();
       m.doc["nodes"] = json::parse(
           R"([{"matrix":[2,0,0,0, 0,2,0,0, 0,0,2,0, 5,0,0,1],"children":[1]},
               {"mesh":0,"translation":[0,0,3]}])");
       return m;
     },
     12,
     0,
     0,
     {-2, -4, -2},
     {2, 4, 2}},
    {"DefaultSceneOfTwo",
     [] {
       Model m = Box();
       m.doc["nodes"].push_back({{"mesh", 0}, {"scale", {3, 3, 3}}});
       m.doc["scenes"] = json::parse(R"([{"nodes":[0]},{"nodes":[1]}])");
       m.doc["scene"] = 1;
       return m;
     },
     12,
     0,
     0,
     {-3, -6, -3},
     {3, 6, 3}},
    // Four corners of a unit square in z = 0: a strip and a fan both make two triangles.
    {"TriangleStrip",
     [] {
       Model m;
       m.Primitive({{"POSITION", m.Add({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, "VEC3")}}, -1, 5);
       return m;
     },
     2,
     0,
     0,
     {-0.5f, -0.5f, 0},
     {0.5f, 0.5f, 0}},
    {"TriangleFan",
     [] {
       Model m;
       m.Primitive({{"POSITION", m.Add({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, "VEC3")}}, -1, 6);
       return m;
     },
     2,
     0,
     0,
     {-0.5f, -0.5f, 0},
     {0.5f, 0.5f, 0}},
    {"Lines",
     [] {
       Model m;
       m.Primitive({{"POSITION", m.Add({0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 1, 3}, "VEC3")}}, -1, 1);
       return m;
     },
     0,
     2,
     0,
     {-1, -0.5f, -1.5f},
     {1, 0.5f, 1.5f}},
    {"LineLoop",
     [] {
       Model m;
       m.Primitive({{"POSITION", m.Add({0, 0, 0, 2, 0, 0, 2, 2, 0}, "VEC3")}}, -1, 2);
       return m;
     },
     0,
     3,
     0,
     {-1, -1, 0},
     {1, 1, 0}},
    {"LineStripIndexed",
     [] {
       Model m;
       const int p = m.Add({0, 0, 0, 2, 0, 0, 2, 2, 0}, "VEC3");
       m.Primitive({{"POSITION", p}}, m.Add({2, 1, 0}, "SCALAR", kUnsignedByte), 3);
       return m;
     },
     0,
     2,
     0,
     {-1, -1, 0},
     {1, 1, 0}},
    {"Points",
     [] {
       Model m;
       m.Primitive({{"POSITION", m.Add({0, 0, 0, 4, 2, 0, 1, 1, 1}, "VEC3")}}, -1, 0);
       return m;
     },
     0,
     0,
     3,
     {-2, -1, -0.5f},
     {2, 1, 0.5f}},
    // KHR_mesh_quantization: integer positions scaled by their node, and normalized ones.
    {"UnsignedShortPositionsScaledByTheNode",
     [] {
       Model m = Box();
       m.doc["accessors"][0] =
           m.doc["accessors"][m.Add(BoxTimes(1000, 1000), "VEC3", kUnsignedShort)];
       m.doc["nodes"][0]["scale"] = {0.001, 0.001, 0.001};
       m.doc["extensionsRequired"] = {"KHR_mesh_quantization"};
       return m;
     },
     12,
     0,
     0,
     {-1, -2, -1},
     {1, 2, 1}},
    {"NormalizedBytePositions",
     [] {
       Model m = Box();
       // v * 25 / 127 once read
       m.doc["accessors"][0] = m.doc["accessors"][m.Add(BoxTimes(25, 0), "VEC3", kByte, true)];
       return m;
     },
     12,
     0,
     0,
     {-25 / 127.0f, -50 / 127.0f, -25 / 127.0f},
     {25 / 127.0f, 50 / 127.0f, 25 / 127.0f}},
    // Corner 6 (1, 4, 1) moved out to (2, 6, 2) by a sparse substitution.
    {"SparsePositions",
     [] {
       Model m = Box();
       const int index = m.Add({6}, "SCALAR", kUnsignedShort);
       const int value = m.Add({2, 6, 2}, "VEC3");
       m.doc["accessors"][0]["sparse"] = {
           {"count", 1},
           {"indices",
            {{"bufferView", m.doc["accessors"][index]["bufferView"]},
             {"componentType", kUnsignedShort}}},
           {"values", {{"bufferView", m.doc["accessors"][value]["bufferView"]}}}};
       return m;
     },
     12,
     0,
     0,
     {-1.5f, -3, -1.5f},
     {1.5f, 3, 1.5f}},
    // A target that moves the top corners 2 along Z, at the mesh's weight 0.5 or the node's 1.5.
    {"MorphTargetAtTheMeshsWeight",
     [] {
       Model m = Box();
       std::vector<double> up;
       for (std::size_t v = 0; v < 8; ++v)
         up.insert(up.end(), {0, 0, kBox[3 * v + 1] > 0 ? 2.0 : 0.0});
       m.doc["meshes"][0]["primitives"][0]["targets"] = {{{"POSITION", m.Add(up, "VEC3")}}};
       m.doc["meshes"][0]["weights"] = {0.5};
       return m;
     },
     12,
     0,
     0,
     {-1, -2, -1.5f},
     {1, 2, 1.5f}},
    {"MorphTargetAtTheNodesWeight",
     [] {
       Model m = Box();
       std::vector<double> up;
       for (std::size_t v = 0; v < 8; ++v)
         up.insert(up.end(), {0, 0, kBox[3 * v + 1] > 0 ? 2.0 : 0.0});
       m.doc["meshes"][0]["primitives"][0]["targets"] = {{{"POSITION", m.Add(up, "VEC3")}}};
       m.doc["meshes"][0]["weights"] = {0.5};
       m.doc["nodes"][0]["weights"] = {1.5};
       return m;
     },
     12,
     0,
     0,
     {-1, -2, -2.5f},
     {1, 2, 2.5f}},
    // Skinned: the top corners by a joint moved up 10 in the scene (its inverse bind matrix the
    // identity), the bottom ones by the root joint; the mesh's own node (scaled 100) counts for
    // nothing.
    {"SkinInTheScenesPose",
     [] {
       Model m = Box();
       std::vector<double> joints, weights;
       for (int v = 0; v < 8; ++v) {
         const bool top = kBox[3 * static_cast<std::size_t>(v) + 1] > 0;
         joints.insert(joints.end(), {top ? 1.0 : 0.0, 0, 0, 0});
         weights.insert(weights.end(), {0.5, 0, 0, 0});  // scaled to sum to 1
       }
       json& primitive = m.doc["meshes"][0]["primitives"][0];
       primitive["attributes"]["JOINTS_0"] = m.Add(joints, "VEC4", kUnsignedByte);
       primitive["attributes"]["WEIGHTS_0"] = m.Add(weights, "VEC4");
       m.doc["nodes"] = json::parse(R"([{"mesh":0,"skin":0,"scale":[100,100,100]},
         {"children":[2]},{"translation":[0,10,0]}])");
       m.doc["skins"] = json::parse(R"([{"joints":[1,2]}])");
       m.doc["scenes"][0]["nodes"] = {0, 1};
       return m;
     },
     12,
     0,
     0,
     {-1, -7, -1},
     {1, 7, 1}},
};

class GltfGeometry : public GltfReaderTest, public ::testing::WithParamInterface<int> {};

TEST_P(GltfGeometry, IsDrawnWhereTheFilePutsIt) {
  const GeometryCase& c = geometryCases[GetParam()];
  const Model model = c.make();
  // The same as .gltf with a data URI, as .gltf with a file beside it, and as .glb.
  Write("model.bin", model.bytes);
  for (const auto& [name, content] :
       {std::pair{"model.gltf", model.Text()}, std::pair{"beside.gltf", model.Text("model.bin")},
        std::pair{"model.glb", model.Glb()}}) {
    SCOPED_TRACE(name);
    const Scene scene = Read(name, content);
    EXPECT_EQ(scene.TriangleCount(), c.triangles);
    EXPECT_EQ(scene.LineCount(), c.lines);
    EXPECT_EQ(scene.Points().size(), c.points);
    EXPECT_EQ(scene.UpAxis(), 1);
    ExpectBounds(scene, c.min, c.max);
    if (c.triangles > 2) ExpectOutward(scene);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GltfGeometry,
                         ::testing::Range(0, static_cast<int>(std::size(geometryCases))),
                         [](const auto& info) {
                           return std::string(geometryCases[info.param].name);
                         });

// A mirroring node turns the winding inside out: turned back, so that the faces still face out.
TEST_F(GltfReaderTest, MirroringNodeKeepsTheFacesOutward) {
  Model model = Box();
  model.doc["nodes"][0]["scale"] = {-1, 1, 1};
  ExpectOutward(Read("mirrored.gltf", model.Text()));
}

// A strip's every other triangle is wound the other way round: all of a flat strip face +Z.
TEST_F(GltfReaderTest, StripAndFanTrianglesFaceTheSameWay) {
  for (const int mode : {5, 6}) {
    Model m;
    const std::vector<double> square =
        mode == 5 ? std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}
                  : std::vector<double>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    m.Primitive({{"POSITION", m.Add(square, "VEC3")}}, -1, mode);
    const Scene scene = Read("square.gltf", m.Text());
    ASSERT_EQ(scene.TriangleCount(), 2u);
    for (const Vertex& v : scene.Vertices()) EXPECT_NEAR(v.normal[2], 1.0f, 1e-5f) << mode;
  }
}

// ---- Normals, colours and texture coordinates.

TEST_F(GltfReaderTest, KeepsTheFilesNormalsTurnedByTheNodeAndWorksOutMissingOnes) {
  Model model = Box();
  // Each corner's normal straight out from the box's middle (0, 2, 0), along every axis.
  std::vector<double> normals;
  for (std::size_t v = 0; v < 8; ++v) {
    const glm::dvec3 n =
        glm::normalize(glm::dvec3(kBox[3 * v], kBox[3 * v + 1] - 2, kBox[3 * v + 2]));
    normals.insert(normals.end(), {n.x, n.y, n.z});
  }
  model.doc["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = model.Add(normals, "VEC3");
  model.doc["nodes"][0]["rotation"] = {0, 1, 0, 0};  // half a turn about Y
  const Scene kept = Read("normals.gltf", model.Text());
  // One vertex a corner: the file's normals are smooth, so no crease splits them.
  EXPECT_EQ(kept.Vertices().size(), 8u);
  for (const Vertex& v : kept.Vertices()) {
    for (int i = 0; i < 3; ++i)
      EXPECT_GT(v.normal[i] * (v.position[i] - kept.Centre()[i]), 0.0f) << "axis " << i;
  }
  // Without them, the faces' own (the box's creases keep its 6 faces apart: 24 vertices).
  const Scene worked = Read("plain.gltf", Box().Text());
  EXPECT_EQ(worked.Vertices().size(), 24u);
  for (const Vertex& v : worked.Vertices())
    EXPECT_NEAR(std::abs(v.normal[0]) + std::abs(v.normal[1]) + std::abs(v.normal[2]), 1.0f, 1e-5f);
}

// A volume's thickness and attenuation distance are in its mesh's units: a node that doubles the
// mesh doubles them; each primitive in a transmissive material takes a material of its own. A
// file may require the extensions, which are read.
TEST_F(GltfReaderTest, VolumeIsScaledByItsNode) {
  Model model = Box();
  model.doc["materials"] =
      json::parse(R"([{"extensions":{"KHR_materials_transmission":{"transmissionFactor":1},)"
                  R"("KHR_materials_volume":{"thicknessFactor":0.5,"attenuationDistance":3}}}])");
  model.doc["meshes"][0]["primitives"][0]["material"] = 0;
  model.doc["nodes"] = json::parse(R"([{"mesh":0,"scale":[2,2,2]},{"mesh":0}])");
  model.doc["scenes"] = json::parse(R"([{"nodes":[0,1]}])");
  model.doc["extensionsRequired"] = {"KHR_materials_transmission", "KHR_materials_volume"};
  const Scene scene = Read("volume.gltf", model.Text());
  ASSERT_EQ(scene.Materials().size(), 2u) << warning_;
  EXPECT_FLOAT_EQ(scene.Materials()[0].thickness, 1.0f);
  EXPECT_FLOAT_EQ(scene.Materials()[0].attenuationDistance, 6.0f);
  EXPECT_FLOAT_EQ(scene.Materials()[1].thickness, 0.5f);
}

// The file's tangents are turned as the node turns its points, keeping the bitangent's side
// unless the node mirrors; a primitive without them has none.
TEST_F(GltfReaderTest, KeepsTheFilesTangentsTurnedByTheNode) {
  const struct {
    const char* name;
    json transform;
    glm::vec3 tangent;
    int side;
  } cases[] = {
      {"QuarterTurnAboutZ", {{"rotation", {0, 0, 0.7071068, 0.7071068}}}, {0, 1, 0}, -1},
      {"MirroredInX", {{"scale", {-2, 1, 1}}}, {-1, 0, 0}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Model model = Box();
    std::vector<double> tangents;
    for (std::size_t v = 0; v < 8; ++v) tangents.insert(tangents.end(), {1, 0, 0, -1});
    model.doc["meshes"][0]["primitives"][0]["attributes"]["TANGENT"] = model.Add(tangents, "VEC4");
    model.doc["nodes"][0].update(c.transform);
    const Scene scene = Read("tangents.gltf", model.Text());
    ASSERT_FALSE(scene.Vertices().empty()) << warning_;
    for (const Vertex& v : scene.Vertices()) {
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(v.tangent[i] / 32767.0f, c.tangent[i], 1e-4f) << i;
      EXPECT_EQ(v.tangent[3], c.side);
    }
  }
  EXPECT_FALSE(Read("plain.gltf", Box().Text()).Vertices()[0].HasTangent());
}

const struct ColourCase {
  const char* name;
  std::vector<double> values;
  const char* type;
  int componentType;
  // Of the first corner, the factor (0.5, 1, 1) applied, and sRGB-encoded as the scene holds
  // colours (the file's are linear): linear 0.1, 0.2, 0.4, 0.5, 0.6 are 0.3492, 0.4845, 0.6652,
  // 0.7354, 0.7977. The alpha is the file's, linear (1 where it has none).
  glm::vec3 expected;
  float alpha;
} colourCases[] = {
    {"FloatVec3", {0.2, 0.4, 0.6}, "VEC3", kFloat, {0.3492f, 0.6652f, 0.7977f}, 1.0f},
    {"FloatVec4", {0.2, 0.4, 0.6, 0.5}, "VEC4", kFloat, {0.3492f, 0.6652f, 0.7977f}, 0.5f},
    {"UnsignedByteVec4", {255, 51, 0, 51}, "VEC4", kUnsignedByte, {0.7354f, 0.4845f, 0.0f}, 0.2f},
    {"UnsignedShortVec3",
     {65535, 0, 13107},
     "VEC3",
     kUnsignedShort,
     {0.7354f, 0.0f, 0.4845f},
     1.0f},
};

class GltfColours : public GltfReaderTest, public ::testing::WithParamInterface<int> {};

TEST_P(GltfColours, AreTheVertexColoursTimesTheBaseColourFactor) {
  const ColourCase& c = colourCases[GetParam()];
  Model m;
  const std::size_t components = c.values.size();
  std::vector<double> colours;
  for (int v = 0; v < 3; ++v) colours.insert(colours.end(), c.values.begin(), c.values.end());
  json& primitive = m.Primitive(
      {{"POSITION", m.Add({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3")},
       {"COLOR_0", m.Add(colours, c.type, c.componentType, c.componentType != kFloat)}});
  primitive["material"] = 0;
  m.doc["materials"] = json::parse(R"([{"pbrMetallicRoughness":{"baseColorFactor":[0.5,1,1,1]}}])");
  ASSERT_EQ(components, std::string(c.type) == "VEC3" ? 3u : 4u);
  const Scene scene = Read("colours.gltf", m.Text());
  ASSERT_EQ(scene.TriangleCount(), 1u);
  const Vertex& v = scene.Corner(0);
  EXPECT_XYZ_NEAR(glm::vec3(v.colour[0], v.colour[1], v.colour[2]), c.expected.x, c.expected.y,
                  c.expected.z, 2e-4);
  EXPECT_NEAR(v.alpha, c.alpha, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Types, GltfColours,
                         ::testing::Range(0, static_cast<int>(std::size(colourCases))),
                         [](const auto& info) {
                           return std::string(colourCases[info.param].name);
                         });

// A 2 x 1 PNG, red then green.
std::string RedGreenPng() {
  const std::uint8_t pixels[] = {255, 0, 0, 0, 255, 0};
  std::string png;
  stbi_write_png_to_func(
      [](void* to, void* data, int size) {
        static_cast<std::string*>(to)->append(static_cast<const char*>(data),
                                              static_cast<std::size_t>(size));
      },
      &png, 2, 1, 3, pixels, 6);
  return png;
}

// One triangle with two sets of coordinates, the base colour texture taking `texCoord`; `transform`
// the KHR_texture_transform of the texture, or null.
Model Textured(const std::string& imageUri, int texCoord, const json& transform = nullptr) {
  Model m;
  json& primitive = m.Primitive({{"POSITION", m.Add({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3")},
                                 {"TEXCOORD_0", m.Add({0, 0, 1, 0, 0, 1}, "VEC2")},
                                 {"TEXCOORD_1", m.Add({0.25, 0.5, 0.75, 0.5, 0.25, 0.0}, "VEC2")}});
  primitive["material"] = 0;
  json info = {{"index", 0}, {"texCoord", texCoord}};
  if (!transform.is_null()) info["extensions"]["KHR_texture_transform"] = transform;
  m.doc["materials"] = {{{"pbrMetallicRoughness",
                          {{"baseColorTexture", info}, {"baseColorFactor", {1, 0.5, 1, 1}}}}}};
  m.doc["textures"] = json::parse(R"([{"source":0}])");
  m.doc["images"] = {{{"uri", imageUri}}};
  return m;
}

std::array<float, 2> UvOf(const Scene& scene, std::size_t corner) {
  const Vertex& v = scene.Corner(corner);
  return {v.uv[0], v.uv[1]};
}

TEST_F(GltfReaderTest, TexturesTheBaseColourWithTheCoordinatesItNames) {
  const std::string png = RedGreenPng();
  const std::string dataUri = "data:image/png;base64," + Base64(png);
  Write("red green.png", png);
  // The file's V runs down the image, the scene's up.
  for (const std::string& uri : {dataUri, std::string("red%20green.png")}) {
    SCOPED_TRACE(uri.substr(0, 20));
    const Scene scene = Read("textured.gltf", Textured(uri, 1).Text());
    ASSERT_EQ(scene.Textures().size(), 1u) << warning_;
    EXPECT_EQ(scene.Textures()[0].width, 2);
    ASSERT_EQ(scene.TriangleCount(), 1u);
    EXPECT_EQ(scene.Corner(0).texture, 0);
    EXPECT_EQ(UvOf(scene, 1), (std::array<float, 2>{0.75f, 0.5f}));
    EXPECT_EQ(UvOf(scene, 2), (std::array<float, 2>{0.25f, 1.0f}));
    EXPECT_NEAR(scene.Corner(0).colour[1], 0.7354f, 1e-4f) << "linear 0.5, sRGB-encoded";
  }
}

// The transform's own texCoord outranks the texture's; offset, then scale and rotation move them.
TEST_F(GltfReaderTest, TextureTransformMovesTheCoordinatesAndMayNameItsOwnSet) {
  Write("image.png", RedGreenPng());
  const Scene offset = Read(
      "offset.gltf", Textured("image.png", 1, {{"texCoord", 0}, {"offset", {0.5, 0.25}}}).Text());
  ASSERT_EQ(offset.TriangleCount(), 1u);
  EXPECT_EQ(UvOf(offset, 1), (std::array<float, 2>{1.5f, 0.75f}));  // (1, 0) moved, V turned up
  const Scene turned = Read(
      "turned.gltf", Textured("image.png", 0, {{"rotation", M_PI / 2}, {"scale", {2, 1}}}).Text());
  // (1, 0) scaled to (2, 0), turned towards (0, -2): V -2 in the file, 3 in the scene.
  const auto uv = UvOf(turned, 1);
  EXPECT_NEAR(uv[0], 0.0f, 1e-5f);
  EXPECT_NEAR(uv[1], 3.0f, 1e-5f);
}

// Textures come no larger than the side the output asks for.
// Every part of a metallic-roughness material reaches the scene: factors, alpha mode and cutoff,
// sides, the emissive strength, unlit, clearcoat (with its maps), transmission, volume, ior and
// specular extensions, each map with its sampler, and a map's own transform against the base
// colour's (here the base colour is shifted by 0.5 in u, the normal map not at all: its
// coordinates are the corner's less 0.5).
TEST_F(GltfReaderTest, MaterialReachesTheSceneWithItsMaps) {
  const std::string png = "data:image/png;base64," + Base64(RedGreenPng());
  Model m = Textured(png, 0, {{"offset", {0.5, 0}}});
  json& material = m.doc["materials"][0];
  material["pbrMetallicRoughness"]["metallicFactor"] = 0.25;
  material["pbrMetallicRoughness"]["roughnessFactor"] = 0.75;
  material["pbrMetallicRoughness"]["baseColorFactor"] = {1, 1, 1, 0.4};
  material["pbrMetallicRoughness"]["metallicRoughnessTexture"] = {{"index", 1}};
  material["normalTexture"] = {{"index", 1}, {"scale", 0.5}};
  material["occlusionTexture"] = {{"index", 1}, {"texCoord", 1}};  // another set: left out
  material["emissiveFactor"] = {1, 0.5, 0};
  material["emissiveTexture"] = {{"index", 0}};
  material["alphaMode"] = "MASK";
  material["alphaCutoff"] = 0.3;
  material["doubleSided"] = true;
  material["extensions"] = {
      {"KHR_materials_emissive_strength", {{"emissiveStrength", 4}}},
      {"KHR_materials_unlit", json::object()},
      {"KHR_materials_clearcoat",
       {{"clearcoatFactor", 0.5},
        {"clearcoatRoughnessFactor", 7},
        {"clearcoatTexture", {{"index", 1}}},
        {"clearcoatRoughnessTexture", {{"index", 1}, {"texCoord", 1}}},
        {"clearcoatNormalTexture",
         {{"index", 0},
          {"scale", 0.25},
          {"extensions", {{"KHR_texture_transform", {{"offset", {0.5, 0.25}}}}}}}}}},
      {"KHR_materials_transmission", {{"transmissionFactor", 0.25}}},
      {"KHR_materials_volume",
       {{"thicknessFactor", 0.5},
        {"thicknessTexture", {{"index", 1}}},
        {"attenuationDistance", 2},
        {"attenuationColor", {1, 0.5, 0.25}}}},
      {"KHR_materials_ior", {{"ior", 2}}},
      {"KHR_materials_specular", {{"specularFactor", 0.5}, {"specularColorFactor", {1, 0.5, 0}}}}};
  m.doc["textures"] = json::parse(R"([{"source":0},{"source":0,"sampler":0}])");
  m.doc["samplers"] = json::parse(R"([{"wrapS":33071,"wrapT":33648,"magFilter":9728}])");
  const Scene scene = Read("material.gltf", m.Text());
  ASSERT_EQ(scene.Materials().size(), 1u) << warning_;
  EXPECT_EQ(scene.Corner(0).material, 0);
  const Material& out = scene.Materials()[0];
  EXPECT_FLOAT_EQ(out.metallic, 0.25f);
  EXPECT_FLOAT_EQ(out.roughness, 0.75f);
  EXPECT_FLOAT_EQ(out.opacity, 0.4f);
  EXPECT_EQ(out.alpha, Material::kMask);
  EXPECT_FLOAT_EQ(out.alphaCutoff, 0.3f);
  EXPECT_EQ(out.doubleSided, 1);
  EXPECT_EQ(out.unlit, 1);
  EXPECT_FLOAT_EQ(out.emissive[0], 4.0f);
  EXPECT_FLOAT_EQ(out.emissive[1], 2.0f);
  EXPECT_FLOAT_EQ(out.normalScale, 0.5f);
  EXPECT_FLOAT_EQ(out.clearcoat, 0.5f);
  EXPECT_FLOAT_EQ(out.clearcoatRoughness, 1.0f) << "into its range";
  EXPECT_FLOAT_EQ(out.transmission, 0.25f);
  EXPECT_FLOAT_EQ(out.thickness, 0.5f);
  EXPECT_EQ(out.thicknessMap.texture, out.metallicRoughness.texture);
  EXPECT_FLOAT_EQ(out.attenuationDistance, 2.0f);
  EXPECT_FLOAT_EQ(out.attenuationColour[2], 0.25f);
  EXPECT_EQ(out.clearcoatMap.texture, out.metallicRoughness.texture);
  EXPECT_EQ(out.clearcoatRoughnessMap.texture, -1) << "on another set";
  EXPECT_GE(out.clearcoatNormal.texture, 0);
  EXPECT_FLOAT_EQ(out.clearcoatNormalScale, 0.25f);
  // Its own offset against the base colour's: v runs the other way in the scene.
  EXPECT_NEAR(out.clearcoatNormal.transform[2], 0.0f, 1e-6f);
  EXPECT_NEAR(out.clearcoatNormal.transform[5], -0.25f, 1e-6f);
  EXPECT_FLOAT_EQ(out.ior, 2.0f);
  EXPECT_FLOAT_EQ(out.specular, 0.5f);
  EXPECT_FLOAT_EQ(out.specularColour[1], 0.5f);
  EXPECT_GE(out.metallicRoughness.texture, 0);
  EXPECT_EQ(out.normal.texture, out.metallicRoughness.texture) << "one texture, read once";
  EXPECT_GE(out.emission.texture, 0);
  EXPECT_EQ(out.occlusion.texture, -1);
  EXPECT_EQ(out.normal.wrapS, nuvhost::model::TextureSlot::kClamp);
  EXPECT_EQ(out.normal.wrapT, nuvhost::model::TextureSlot::kMirror);
  EXPECT_EQ(out.normal.nearestMagnify, 1);
  // (u, v) of the corner map to (u - 0.5, v) on the normal map.
  const float expected[6] = {1, 0, -0.5f, 0, 1, 0};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(out.normal.transform[i], expected[i], 1e-6f) << i;
}

TEST_F(GltfReaderTest, TextureLargerThanTheSideAskedForIsReduced) {
  Write("image.png", RedGreenPng());
  Scene scene;
  std::string error;
  ASSERT_TRUE(GltfReader::Read(Write("small.gltf", Textured("image.png", 0).Text()), scene, error,
                               nullptr, 1))
      << error;
  ASSERT_EQ(scene.Textures().size(), 1u);
  EXPECT_EQ(scene.Textures()[0].width, 1);
  EXPECT_EQ(scene.Textures()[0].height, 1);
}

// A vertex past float range, or beyond 1e30, goes with what uses it, and one warning says so; the
// rest is drawn, centred on the vertices that are left (x 0 to 3). Nothing left is an error that
// says why.
TEST_F(GltfReaderTest, StrayVerticesAreLeftOutWithWhatUsesThem) {
  for (const double far : {1e31, 1e39}) {
    SCOPED_TRACE(far);
    Model m;
    m.Primitive(
        {{"POSITION", m.Add({0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 0, 3, 0, 0, far, 1, 0}, "VEC3")}});
    const Scene scene = Read("stray.gltf", m.Text());
    EXPECT_EQ(scene.TriangleCount(), 1u);
    ExpectBounds(scene, {-1.5f, -0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f});
    EXPECT_NE(warning_.find(": left out 1 vertex that is not finite or lies beyond 1e30"),
              std::string::npos)
        << warning_;
  }
  Model none;
  none.Primitive({{"POSITION", none.Add({1e31, 0, 0, 0, 1e39, 0, 0, 0, -1e31}, "VEC3")}});
  EXPECT_NE(
      Error("none.gltf", none.Text()).find("nothing to show (what is left once its 3 vertices"),
      std::string::npos);
}

TEST_F(GltfReaderTest, TextureThatCannotBeReadIsAWarningAndTheMaterialsColour) {
  const Scene scene = Read("missing.gltf", Textured("nowhere.png", 0).Text());
  ASSERT_EQ(scene.TriangleCount(), 1u);
  EXPECT_TRUE(scene.Textures().empty());
  EXPECT_EQ(scene.Corner(0).texture, -1);
  EXPECT_NEAR(scene.Corner(0).colour[1], 0.7354f, 1e-4f) << "linear 0.5, sRGB-encoded";
  EXPECT_NE(warning_.find("missing.gltf: cannot read the texture nowhere.png"), std::string::npos)
      << warning_;
}

// ---- Against the general importer, on plain files it reads too.

// Each triangle's corners, rounded, as sorted text: the same set whoever read it and however
// they ordered and shared the vertices.
std::vector<std::string> TrianglesOf(const std::vector<std::array<glm::vec3, 3>>& triangles) {
  std::vector<std::string> out;
  for (auto t : triangles) {
    // The same triangle starting at its least corner, keeping its winding.
    const auto less = [](const glm::vec3& a, const glm::vec3& b) {
      return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    };
    std::rotate(t.begin(), std::min_element(t.begin(), t.end(), less), t.end());
    std::string text;
    for (const glm::vec3& p : t) {
      for (int i = 0; i < 3; ++i) text += std::to_string(std::lround(p[i] * 1000.0f)) + ' ';
    }
    out.push_back(text);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::array<glm::vec3, 3>> ImporterTriangles(const std::string& path) {
  Assimp::Importer importer;
  const aiScene* scene =
      importer.ReadFile(path, aiProcess_Triangulate | aiProcess_PreTransformVertices);
  std::vector<std::array<glm::vec3, 3>> triangles;
  if (scene == nullptr) return triangles;
  glm::vec3 lo(1e30f), hi(-1e30f);
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh* mesh = scene->mMeshes[m];
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      if (mesh->mFaces[f].mNumIndices != 3) continue;
      std::array<glm::vec3, 3> t;
      for (unsigned k = 0; k < 3; ++k) {
        const aiVector3D& p = mesh->mVertices[mesh->mFaces[f].mIndices[k]];
        t[k] = {p.x, p.y, p.z};
        lo = glm::min(lo, t[k]);
        hi = glm::max(hi, t[k]);
      }
      triangles.push_back(t);
    }
  }
  for (auto& t : triangles) {
    for (glm::vec3& p : t) p -= (lo + hi) * 0.5f;
  }
  return triangles;
}

std::vector<std::array<glm::vec3, 3>> SceneTriangles(const Scene& scene) {
  std::vector<std::array<glm::vec3, 3>> triangles;
  for (std::size_t t = 0; t < scene.TriangleCount(); ++t) {
    std::array<glm::vec3, 3> tri;
    for (std::size_t k = 0; k < 3; ++k) {
      const Vertex& v = scene.Corner(3 * t + k);
      tri[k] = {v.position[0], v.position[1], v.position[2]};
    }
    triangles.push_back(tri);
  }
  return triangles;
}

TEST_F(GltfReaderTest, GivesTheImportersTrianglesOnPlainFiles) {
  for (const int g : {0, 1, 2, 5, 6}) {
    const GeometryCase& c = geometryCases[g];
    SCOPED_TRACE(c.name);
    const std::string text = c.make().Text();
    const Scene scene = Read("plain.gltf", text);
    const auto theirs = ImporterTriangles(PathOf("plain.gltf"));
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(TrianglesOf(SceneTriangles(scene)), TrianglesOf(theirs));
  }
}

// ---- Damaged and hostile files: one line each, naming what is wrong.

// A name of 304 bytes, as a message shows it.
const std::string kCutShort =
    "cannot read the buffer " + std::string(200, 'x') + "... (no such file)";

const struct HostileCase {
  const char* name;
  std::function<std::string(Model&)> spoil;  // gives the file's content
  const char* says;
} hostileCases[] = {
    {"AccessorPastItsView",
     [](Model& m) {
       m.doc["accessors"][0]["count"] = 9;
       return m.Text();
     },
     "accessor 0 runs past the end of buffer view 0"},
    {"AccessorOffsetPastItsView",
     [](Model& m) {
       m.doc["accessors"][0]["byteOffset"] = 1u << 31;
       return m.Text();
     },
     "accessor 0 runs past the end of buffer view 0"},
    {"ViewPastItsBuffer",
     [](Model& m) {
       m.doc["bufferViews"][1]["byteLength"] = 4096;
       return m.Text();
     },
     "buffer view 1 runs past the end of buffer 0"},
    {"StrideTooSmall",
     [](Model& m) {
       m.doc["bufferViews"][0]["byteStride"] = 8;
       return m.Text();
     },
     "buffer view 0's byte stride 8 is less than the 12 bytes of an element of accessor 0"},
    {"IndexOutOfRange",
     [](Model& m) {
       m.Primitive({{"POSITION", 0}}, m.Add({0, 1, 8}, "SCALAR", kUnsignedInt));
       return m.Text();
     },
     "accessor 2 (indices of mesh 0 primitive 0) has index 8, beyond the 8 vertices"},
    {"IndicesOfFloats",
     [](Model& m) {
       m.Primitive({{"POSITION", 0}}, m.Add({0, 1, 2}, "SCALAR", kFloat));
       return m.Text();
     },
     "accessor 2 (indices of mesh 0 primitive 0) is not of unsigned integer scalars"},
    {"HugeCountWithoutData",
     [](Model& m) {
       m.doc["accessors"].push_back(
           {{"componentType", kFloat}, {"count", 4000000000u}, {"type", "VEC3"}});
       m.Primitive({{"POSITION", 2}});
       return m.Text();
     },
     "accessor 2 has no data for its 4000000000 elements"},
    {"NormalsFewerThanPositions",
     [](Model& m) {
       m.doc["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = m.Add({0, 0, 1}, "VEC3");
       return m.Text();
     },
     "accessor 2 (NORMAL of mesh 0 primitive 0) has 1 elements for 8 vertices"},
    {"SparseIndexOutOfRange",
     [](Model& m) {
       const int index = m.Add({8}, "SCALAR", kUnsignedShort);
       const int value = m.Add({1, 8, 1}, "VEC3");
       m.doc["accessors"][0]["sparse"] = {
           {"count", 1},
           {"indices",
            {{"bufferView", m.doc["accessors"][index]["bufferView"]},
             {"componentType", kUnsignedShort}}},
           {"values", {{"bufferView", m.doc["accessors"][value]["bufferView"]}}}};
       return m.Text();
     },
     "accessor 0's sparse index 8 is beyond its 8 elements"},
    {"NodeCycle",
     [](Model& m) {
       m.doc["nodes"] = json::parse(R"([{"mesh":0},{"children":[2]},{"children":[1]}])");
       return m.Text();
     },
     "node 1 is on a cycle of the node graph"},
    {"NodeWithTwoParents",
     [](Model& m) {
       m.doc["nodes"] = json::parse(R"([{"children":[2]},{"children":[2]},{"mesh":0}])");
       m.doc["scenes"][0]["nodes"] = {0, 1};
       return m.Text();
     },
     "node 2 has two parents (nodes 0 and 1)"},
    {"NodeItsOwnChild",
     [](Model& m) {
       m.doc["nodes"][0]["children"] = {0};
       return m.Text();
     },
     "node 0 is its own child"},
    {"ChildThatDoesNotExist",
     [](Model& m) {
       m.doc["nodes"][0]["children"] = {7};
       return m.Text();
     },
     "node 0 names child 7, which does not exist"},
    {"MeshThatDoesNotExist",
     [](Model& m) {
       m.doc["nodes"][0]["mesh"] = 3;
       return m.Text();
     },
     "node 0 names mesh 3, which does not exist"},
    {"SkinJointThatDoesNotExist",
     [](Model& m) {
       m.doc["nodes"][0]["skin"] = 0;
       m.doc["skins"] = json::parse(R"([{"joints":[5]}])");
       return m.Text();
     },
     "skin 0 names joint node 5, which does not exist"},
    {"RequiredExtensionNotRead",
     [](Model& m) {
       m.doc["extensionsUsed"] = {"KHR_texture_basisu"};
       m.doc["extensionsRequired"] = {"KHR_texture_basisu"};
       return m.Text();
     },
     "requires the extension KHR_texture_basisu, which is not read"},
    // Names from the file stay on the message's line: line ends escaped, long ones cut short.
    {"RequiredExtensionOfTwoLines",
     [](Model& m) {
       m.doc["extensionsUsed"] = m.doc["extensionsRequired"] = {"EXT_\nsecond"};
       return m.Text();
     },
     "requires the extension EXT_\\x0asecond, which is not read"},
    {"BufferNameOfTwoLines", [](Model& m) { return m.Text("first\r\nsecond.bin"); },
     "cannot read the buffer first\\r\\x0asecond.bin (no such file)"},
    {"BufferNameCutShort", [](Model& m) { return m.Text(std::string(300, 'x') + ".bin"); },
     kCutShort.c_str()},
    {"BufferClimbingOutOfTheFolder", [](Model& m) { return m.Text("../model.bin"); },
     "cannot read the buffer ../model.bin (a path outside the model's folder)"},
    {"BufferAtAnAbsolutePath", [](Model& m) { return m.Text("/etc/hostname"); },
     "cannot read the buffer /etc/hostname (an absolute path, outside the model's folder)"},
    {"BufferThroughALinkOut", [](Model& m) { return m.Text("out.bin"); },
     "cannot read the buffer out.bin (a link out of the model's folder)"},
    {"BufferShorterThanItSays",
     [](Model& m) {
       json text = json::parse(m.Text());
       text["buffers"][0]["byteLength"] = 4096;
       return text.dump();
     },
     "cannot read the glTF"},
    {"GlbCutShort", [](Model& m) { return m.Glb().substr(0, 60); },
     "cannot read the glTF (Invalid glTF binary.)"},
    {"NotJson", [](Model&) { return std::string("{\"asset\": [1, 2"); }, "cannot read the glTF"},
    {"NestedTooDeep",
     [](Model& m) {
       std::string text = m.Text();
       return text.insert(
           1, R"("extras":)" + std::string(100000, '[') + std::string(100000, ']') + ",");
     },
     "the JSON is nested more than 256 deep"},
    {"UnknownMode",
     [](Model& m) {
       m.doc["meshes"][0]["primitives"][0]["mode"] = 9;
       return m.Text();
     },
     "mesh 0 primitive 0 has the unknown mode 9"},
    {"NothingToShow",
     [](Model& m) {
       m.doc["scenes"][0]["nodes"] = json::array();
       return m.Text();
     },
     "the model has nothing to show"},
};

class GltfHostile : public GltfReaderTest, public ::testing::WithParamInterface<int> {};

TEST_P(GltfHostile, EndsInOneLineNamingWhatIsWrong) {
  const HostileCase& c = hostileCases[GetParam()];
  // Beside the folder the model is in, and a link to it from there.
  const std::filesystem::path inner = folder_ / "inner";
  std::filesystem::create_directory(inner);
  Write("model.bin", Box().bytes);
  std::filesystem::create_symlink(folder_ / "model.bin", inner / "out.bin");
  Model model = Box();
  const std::string content = c.spoil(model);
  const std::string error = Error("inner/model.gltf", content);
  EXPECT_NE(error.find(c.says), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, GltfHostile,
                         ::testing::Range(0, static_cast<int>(std::size(hostileCases))),
                         [](const auto& info) {
                           return std::string(hostileCases[info.param].name);
                         });

// ---- Compressed meshes: the box packed by each library's own encoder, read as the plain one.

// A scene's triangles as their corners' positions, each turned to start at its least corner,
// in order: the same for the same triangles whatever order the vertices are in.
std::vector<std::array<float, 9>> TrianglesOf(const Scene& scene) {
  std::vector<std::array<float, 9>> out;
  for (std::size_t t = 0; t < scene.TriangleCount(); ++t) {
    std::array<std::array<float, 3>, 3> c;
    for (std::size_t k = 0; k < 3; ++k) {
      const Vertex& v = scene.Corner(3 * t + k);
      c[k] = {v.position[0], v.position[1], v.position[2]};
    }
    std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
    out.push_back(
        {c[0][0], c[0][1], c[0][2], c[1][0], c[1][1], c[1][2], c[2][0], c[2][1], c[2][2]});
  }
  std::sort(out.begin(), out.end());
  return out;
}

const char* const kMeshopt = "EXT_meshopt_compression";
const char* const kDraco = "KHR_draco_mesh_compression";

// The box's corners and indices packed by meshoptimizer into buffer 0, for views in buffer 1,
// a fallback with no data and no URI (given by `Fallback`).
Model MeshoptBox() {
  Model m;
  std::vector<float> corners(kBox.begin(), kBox.end());
  std::vector<unsigned int> indices(kBoxIndices.begin(), kBoxIndices.end());
  std::string packed(meshopt_encodeVertexBufferBound(8, 12), '\0');
  packed.resize(meshopt_encodeVertexBuffer(reinterpret_cast<unsigned char*>(packed.data()),
                                           packed.size(), corners.data(), 8, 12));
  m.bytes = packed;
  while (m.bytes.size() % 4 != 0) m.bytes += '\0';
  const std::size_t indexStart = m.bytes.size();
  packed.assign(meshopt_encodeIndexBufferBound(36, 8), '\0');
  packed.resize(meshopt_encodeIndexBuffer(reinterpret_cast<unsigned char*>(packed.data()),
                                          packed.size(), indices.data(), 36));
  m.bytes += packed;
  while (m.bytes.size() % 4 != 0) m.bytes += '\0';
  const auto view = [](std::size_t offset, std::size_t length, std::size_t stride,
                       std::size_t count, const char* mode, std::size_t from, std::size_t size) {
    json v = {{"buffer", 1},
              {"byteOffset", offset},
              {"byteLength", length},
              {"extensions",
               {{kMeshopt,
                 {{"buffer", 0},
                  {"byteOffset", from},
                  {"byteLength", size},
                  {"byteStride", stride},
                  {"count", count},
                  {"mode", mode}}}}}};
    if (std::strcmp(mode, "ATTRIBUTES") == 0) v["byteStride"] = stride;
    return v;
  };
  m.doc["bufferViews"] = {view(0, 96, 12, 8, "ATTRIBUTES", 0, indexStart),
                          view(96, 72, 2, 36, "TRIANGLES", indexStart, packed.size())};
  m.doc["accessors"] = json::parse(
      R"([{"bufferView":0,"componentType":5126,"count":8,"type":"VEC3"},
          {"bufferView":1,"componentType":5123,"count":36,"type":"SCALAR"}])");
  m.doc["extensionsUsed"] = m.doc["extensionsRequired"] = {kMeshopt};
  m.Primitive({{"POSITION", 0}}, 1);
  return m;
}

const json kFallback =
    json::array({{{"byteLength", 168}, {"extensions", {{kMeshopt, {{"fallback", true}}}}}}});

// The box as one Draco-coded view in buffer 0, its accessors without data of their own.
Model DracoBox() {
  draco::Mesh mesh;
  mesh.set_num_points(8);
  draco::GeometryAttribute position;
  position.Init(draco::GeometryAttribute::POSITION, nullptr, 3, draco::DT_FLOAT32, false, 12, 0);
  const int id = mesh.AddAttribute(position, true, 8);
  for (std::uint32_t i = 0; i < 8; ++i) {
    const float corner[3] = {static_cast<float>(kBox[3 * i]), static_cast<float>(kBox[3 * i + 1]),
                             static_cast<float>(kBox[3 * i + 2])};
    mesh.attribute(id)->SetAttributeValue(draco::AttributeValueIndex(i), corner);
  }
  for (std::size_t f = 0; f < 12; ++f) {
    draco::Mesh::Face face;
    for (std::size_t k = 0; k < 3; ++k)
      face[k] = draco::PointIndex(static_cast<std::uint32_t>(kBoxIndices[3 * f + k]));
    mesh.AddFace(face);
  }
  draco::Encoder encoder;
  draco::EncoderBuffer packed;
  EXPECT_TRUE(encoder.EncodeMeshToBuffer(mesh, &packed).ok());
  Model m;
  m.bytes.assign(packed.data(), packed.size());
  m.doc["bufferViews"] = {{{"buffer", 0}, {"byteLength", m.bytes.size()}}};
  m.doc["accessors"] = json::parse(
      R"([{"componentType":5126,"count":8,"type":"VEC3"},
          {"componentType":5123,"count":36,"type":"SCALAR"}])");
  m.doc["extensionsUsed"] = m.doc["extensionsRequired"] = {kDraco};
  m.Primitive({{"POSITION", 0}}, 1)["extensions"] = {
      {kDraco,
       {{"bufferView", 0}, {"attributes", {{"POSITION", mesh.attribute(id)->unique_id()}}}}}};
  while (m.bytes.size() % 4 != 0) m.bytes += '\0';
  return m;
}

TEST_F(GltfReaderTest, CompressedBoxesAreThePlainBox) {
  const auto plain = TrianglesOf(Read("plain.gltf", Box().Text()));
  ASSERT_EQ(plain.size(), 12u);
  const Model meshopt = MeshoptBox(), draco = DracoBox();
  // The meshopt fallback buffer has no URI, in a .gltf and in a .glb.
  EXPECT_EQ(TrianglesOf(Read("meshopt.gltf", meshopt.Text("", kFallback))), plain);
  EXPECT_EQ(TrianglesOf(Read("meshopt.glb", meshopt.Glb(kFallback))), plain);
  EXPECT_EQ(TrianglesOf(Read("draco.gltf", draco.Text())), plain);
  EXPECT_EQ(TrianglesOf(Read("draco.glb", draco.Glb())), plain);
}

const struct {
  const char* name;
  std::function<std::string()> make;
  const char* says;
} compressedHostileCases[] = {
    {"MeshoptHugeCount",
     [] {
       Model m = MeshoptBox();
       m.doc["bufferViews"][0]["extensions"][kMeshopt]["count"] = 1000000000;
       return m.Text("", kFallback);
     },
     "buffer view 0 (EXT_meshopt_compression) claims 1000000000 elements of 12 bytes, more than "
     "its"},
    {"MeshoptGarbage",
     [] {
       Model m = MeshoptBox();
       std::fill(m.bytes.begin(), m.bytes.end(), '\x7f');
       return m.Text("", kFallback);
     },
     "(EXT_meshopt_compression) does not decode"},
    {"MeshoptPastItsBuffer",
     [] {
       Model m = MeshoptBox();
       m.doc["bufferViews"][1]["extensions"][kMeshopt]["byteLength"] = 100000;
       return m.Text("", kFallback);
     },
     "buffer view 1 (EXT_meshopt_compression) runs past the end of buffer 0"},
    {"MeshoptUnknownMode",
     [] {
       Model m = MeshoptBox();
       m.doc["bufferViews"][0]["extensions"][kMeshopt]["mode"] = "SPLINES";
       return m.Text("", kFallback);
     },
     "buffer view 0 (EXT_meshopt_compression) has the unknown mode SPLINES"},
    {"MeshoptFallbackReadPlain",
     [] {
       Model m = MeshoptBox();
       m.doc["bufferViews"][0].erase("extensions");
       return m.Text("", kFallback);
     },
     "buffer view 0 runs past the end of buffer 1"},
    {"DracoHugeCount",
     [] {
       Model m = DracoBox();
       m.doc["accessors"][0]["count"] = 4000000000u;
       return m.Text();
     },
     "mesh 0 primitive 0 (KHR_draco_mesh_compression)'s POSITION accessor claims 4000000000"},
    {"DracoCountUnlikeItsData",
     [] {
       Model m = DracoBox();
       m.doc["accessors"][0]["count"] = 9;
       return m.Text();
     },
     "(KHR_draco_mesh_compression)'s POSITION accessor has 9 elements, its data 8"},
    {"DracoGarbage",
     [] {
       Model m = DracoBox();
       for (std::size_t i = 8; i < m.bytes.size(); ++i) m.bytes[i] = static_cast<char>(i * 37);
       return m.Text();
     },
     "mesh 0 primitive 0 (KHR_draco_mesh_compression) does not decode"},
    {"DracoAttributeItLacks",
     [] {
       Model m = DracoBox();
       m.doc["meshes"][0]["primitives"][0]["extensions"][kDraco]["attributes"]["POSITION"] = 7;
       return m.Text();
     },
     "(KHR_draco_mesh_compression) has no attribute of the id its POSITION names"},
};

class GltfCompressedHostile : public GltfReaderTest, public ::testing::WithParamInterface<int> {};

TEST_P(GltfCompressedHostile, EndsInOneLineNamingTheExtension) {
  const auto& c = compressedHostileCases[GetParam()];
  const std::string error = Error("model.gltf", c.make());
  EXPECT_NE(error.find(c.says), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, GltfCompressedHostile,
                         ::testing::Range(0, static_cast<int>(std::size(compressedHostileCases))),
                         [](const auto& info) {
                           return std::string(compressedHostileCases[info.param].name);
                         });

// Files beside the model may be in folders below it, and links that stay inside are followed.
TEST_F(GltfReaderTest, ReadsFilesInFoldersBelowAndThroughLinksThatStayInside) {
  std::filesystem::create_directories(folder_ / "data");
  Write("data/box.bin", Box().bytes);
  std::filesystem::create_symlink("data/box.bin", folder_ / "link.bin");
  EXPECT_EQ(Read("below.gltf", Box().Text("./data/box.bin")).TriangleCount(), 12u);
  EXPECT_EQ(Read("linked.gltf", Box().Text("link.bin")).TriangleCount(), 12u);
}

// Through the import child, as the host reads models: its error is the reader's line.
TEST_F(GltfReaderTest, ImportChildGivesTheReadersLine) {
  Model model = Box();
  model.doc["accessors"][0]["count"] = 9;
  const std::string path = Write("damaged.glb", model.Glb());
  Scene scene;
  std::string error;
  EXPECT_FALSE(ModelImport::Load(path, ImportLimits{}, scene, error));
  EXPECT_EQ(error, path + ": accessor 0 runs past the end of buffer view 0");
  EXPECT_TRUE(ModelImport::Load(Write("box.glb", Box().Glb()), ImportLimits{}, scene, error))
      << error;
  EXPECT_EQ(scene.TriangleCount(), 12u);
}

}  // namespace

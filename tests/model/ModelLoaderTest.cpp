#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <glm/geometric.hpp>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Base64.h"
#include "FramingCheck.h"
#include "TempFolder.h"
#include "encode/PngFrameWriter.h"
#include "model/ModelImport.h"
#include "model/ModelLoader.h"

namespace {

using nuvtestsupport::Base64;

using nuvhost::encode::PngFrameWriter;
using nuvhost::model::ImportLimits;
using nuvhost::model::ImportProgress;
using nuvhost::model::Material;
using nuvhost::model::ModelImport;
using nuvhost::model::ModelLoader;
using nuvhost::model::Scene;
using nuvhost::model::Texture;
using nuvhost::model::Vertex;

// A box x [-1, 1], y [0, 4], z [-1, 1]: tall along Y, so a file read as Y-up stands upright.
const float kCorners[8][3] = {{-1, 0, -1}, {1, 0, -1}, {1, 4, -1}, {-1, 4, -1},
                              {-1, 0, 1},  {1, 0, 1},  {1, 4, 1},  {-1, 4, 1}};
// Counter-clockwise from outside.
const int kQuads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                          {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}};

std::string Obj(const std::string& extra = "") {
  std::ostringstream out;
  out << extra;
  for (const auto& c : kCorners) out << "v " << c[0] << ' ' << c[1] << ' ' << c[2] << '\n';
  for (const auto& q : kQuads) {
    out << "f " << q[0] + 1 << ' ' << q[1] + 1 << ' ' << q[2] + 1 << ' ' << q[3] + 1 << '\n';
  }
  return out.str();
}

template <typename Visit>
void ForEachTriangle(Visit visit) {
  for (const auto& q : kQuads) {
    visit(kCorners[q[0]], kCorners[q[1]], kCorners[q[2]]);
    visit(kCorners[q[0]], kCorners[q[2]], kCorners[q[3]]);
  }
}

std::string AsciiStl() {
  std::ostringstream out;
  out << "solid box\n";
  ForEachTriangle([&](const float* a, const float* b, const float* c) {
    out << " facet normal 0 0 0\n  outer loop\n";
    for (const float* p : {a, b, c})
      out << "   vertex " << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
    out << "  endloop\n endfacet\n";
  });
  out << "endsolid box\n";
  return out.str();
}

std::string BinaryStl() {
  std::string out(80, ' ');
  auto put = [&](const void* data, std::size_t size) {
    out.append(static_cast<const char*>(data), size);
  };
  const std::uint32_t count = 12;
  put(&count, 4);
  ForEachTriangle([&](const float* a, const float* b, const float* c) {
    const float normal[3] = {0, 0, 0};
    put(normal, 12);
    put(a, 12);
    put(b, 12);
    put(c, 12);
    const std::uint16_t attributes = 0;
    put(&attributes, 2);
  });
  return out;
}

const char kRedPlyHeader[] =
    "ply\nformat ascii 1.0\nelement vertex 8\nproperty float x\nproperty float y\n"
    "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
    "element face 6\nproperty list uchar int vertex_indices\nend_header\n";

std::string RedPly() {
  std::ostringstream out;
  out << kRedPlyHeader;
  for (const auto& c : kCorners) out << c[0] << ' ' << c[1] << ' ' << c[2] << " 255 0 0\n";
  for (const auto& q : kQuads)
    out << "4 " << q[0] << ' ' << q[1] << ' ' << q[2] << ' ' << q[3] << '\n';
  return out.str();
}

// The box as glTF, placed by `nodes`, the scene's nodes those of `roots`.
std::string GltfPlaced(const char* nodes, const char* roots) {
  std::string data(reinterpret_cast<const char*>(kCorners), sizeof kCorners);
  for (const auto& q : kQuads) {
    for (int i : {q[0], q[1], q[2], q[0], q[2], q[3]}) {
      const std::uint16_t index = static_cast<std::uint16_t>(i);
      data.append(reinterpret_cast<const char*>(&index), 2);
    }
  }
  std::ostringstream out;
  out << R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":)" << roots << R"(}],"nodes":)"
      << nodes << ","
      << R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1,"material":0}]}],)"
      << R"("materials":[{"pbrMetallicRoughness":{"baseColorFactor":[0.1,0.2,0.9,1]}}],)"
      << R"("buffers":[{"byteLength":)" << data.size()
      << R"(,"uri":"data:application/octet-stream;base64,)" << Base64(data) << R"("}],)"
      << R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":96,"target":34962},)"
      << R"({"buffer":0,"byteOffset":96,"byteLength":72,"target":34963}],)"
      << R"("accessors":[{"bufferView":0,"componentType":5126,"count":8,"type":"VEC3",)"
      << R"("min":[-1,0,-1],"max":[1,4,1]},)"
      << R"({"bufferView":1,"componentType":5123,"count":36,"type":"SCALAR"}]})";
  return out.str();
}

std::string Gltf() {
  return GltfPlaced(R"([{"mesh":0}])", "[0]");
}

const struct {
  const char* name;
  const char* file;
  std::string (*content)();
  int upAxis;
  float colour[3];
} loadCases[] = {
    {"Obj", "box.obj", [] { return Obj(); }, 1, {0.78f, 0.78f, 0.80f}},
    {"AsciiStl", "box.stl", AsciiStl, 2, {0.78f, 0.78f, 0.80f}},
    {"BinaryStl", "box.STL", BinaryStl, 2, {0.78f, 0.78f, 0.80f}},
    {"PlyWithVertexColours", "box.ply", RedPly, 1, {1, 0, 0}},
    // The file's linear colour (0.1, 0.2, 0.9), sRGB-encoded as the scene holds colours.
    {"Gltf", "box.gltf", Gltf, 1, {0.3492f, 0.4845f, 0.9547f}},
};

class ModelLoad : public TempFolder, public ::testing::WithParamInterface<int> {};

bool SameVertices(const Scene& a, const Scene& b) {
  return a.Vertices().size() == b.Vertices().size() && a.Indices() == b.Indices() &&
         std::memcmp(a.Vertices().data(), b.Vertices().data(),
                     a.Vertices().size() * sizeof(Vertex)) == 0;
}

// Through the importer's child process, as the host reads models; what comes back is exactly
// what the loader reads in-process.
TEST_P(ModelLoad, ReadsTheBoxWithItsUpAxisAndFramesIt) {
  const auto& c = loadCases[GetParam()];
  const std::string path = Write(c.file, c.content());
  Scene scene;
  std::string error;
  ASSERT_TRUE(ModelImport::Load(path, ImportLimits{}, scene, error)) << error;
  Scene inProcess;
  ASSERT_TRUE(ModelLoader::Load(path, inProcess, error)) << error;
  EXPECT_TRUE(SameVertices(scene, inProcess));
  EXPECT_EQ(scene.UpAxis(), inProcess.UpAxis());
  EXPECT_EQ(scene.TriangleCount(), 12u);
  // Each corner of the box once a face it bounds, however the file holds them.
  EXPECT_EQ(scene.Vertices().size(), 24u);
  EXPECT_EQ(scene.UpAxis(), c.upAxis);
  // The geometry is as in the file, not turned to make it Z-up, but centred on its bounds.
  EXPECT_EQ(scene.Min(), glm::vec3(-1, -2, -1));
  EXPECT_EQ(scene.Max(), glm::vec3(1, 2, 1));
  EXPECT_FLOAT_EQ(scene.Ground(), c.upAxis == 1 ? -2.0f : -1.0f);
  for (const auto& v : scene.Vertices()) {
    for (int i = 0; i < 3; ++i) ASSERT_NEAR(v.colour[i], c.colour[i], 1e-3f) << i;
    ASSERT_NEAR(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2],
                1.0f, 1e-4f);
  }
  ExpectFramed(scene, scene.StartCamera(4.0f / 3.0f), 4.0f / 3.0f);
}

INSTANTIATE_TEST_SUITE_P(Formats, ModelLoad,
                         ::testing::Range(0, static_cast<int>(std::size(loadCases))),
                         [](const auto& info) { return std::string(loadCases[info.param].name); });

// One mesh that two nodes place: both copies drawn, each where its node puts it.
TEST_F(TempFolder, ModelLoadDrawsEachPlaceOfAMesh) {
  const std::string path =
      Write("two.gltf",
            GltfPlaced(R"([{"mesh":0,"translation":[-3,0,0]},{"mesh":0,"translation":[3,0,0]}])",
                       "[0,1]"));
  Scene scene;
  std::string error;
  ASSERT_TRUE(ModelImport::Load(path, ImportLimits{}, scene, error)) << error;
  EXPECT_EQ(scene.TriangleCount(), 24u);
  EXPECT_EQ(scene.Min(), glm::vec3(-4, -2, -1));
  EXPECT_EQ(scene.Max(), glm::vec3(4, 2, 1));
}

// Twice the output's longer side, at least 2048 and at most the largest texture.
TEST(ImportLimits, TextureSideFollowsTheOutput) {
  const struct {
    int width, height, side;
  } sizes[] = {{320, 240, 2048},
               {640, 480, 2048},
               {1024, 768, 2048},
               {1025, 10, 2050},
               {1920, 1080, 3840},
               {1080, 1920, 3840},
               {5000, 5000, Texture::kMaxSide}};
  for (const auto& s : sizes)
    EXPECT_EQ(ImportLimits::TextureSideFor(s.width, s.height), s.side)
        << s.width << "x" << s.height;
}

// A square whose texture, 4000 x 1000 pixels, has fine black and white stripes on its left half
// and is red above blue on its right: the import reduces it to what the output can show, by
// averaging (the stripes turn grey), the right way up.
TEST_F(TempFolder, ModelImportReducesTexturesToWhatTheOutputShows) {
  constexpr int kWide = 4000, kHigh = 1000;
  std::vector<std::uint8_t> rgba;
  rgba.reserve(std::size_t{kWide} * kHigh * 4);
  for (int y = 0; y < kHigh; ++y) {
    for (int x = 0; x < kWide; ++x) {
      const std::uint8_t stripe = x % 2 == 0 ? 0 : 255, top = y < kHigh / 2 ? 255 : 0;
      if (x < kWide / 2) {
        rgba.insert(rgba.end(), {stripe, stripe, stripe, 255});
      } else {
        rgba.insert(rgba.end(), {top, 0, static_cast<std::uint8_t>(255 - top), 255});
      }
    }
  }
  PngFrameWriter png(folder_.string(), kWide, kHigh);
  ASSERT_TRUE(png.AddFrame(rgba)) << png.Error();
  Write("square.mtl", "newmtl paint\nKd 1 1 1\nmap_Kd frame_00000.png\n");
  const std::string path =
      Write("square.obj",
            "mtllib square.mtl\nusemtl paint\nv 0 0 0\nv 4 0 0\nv 4 1 0\nv 0 1 0\n"
            "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n");
  const struct {
    const char* output;
    int side;  // the limit's, none for 0
    int width, height;
    bool grey;  // each pixel covers about two stripes
  } outputs[] = {{"none", 0, 4000, 1000, false},
                 {"320x240", ImportLimits::TextureSideFor(320, 240), 2048, 512, true},
                 {"1920x1080", ImportLimits::TextureSideFor(1920, 1080), 3840, 960, false}};
  for (const auto& o : outputs) {
    SCOPED_TRACE(o.output);
    ImportLimits limits;
    if (o.side > 0) limits.textureSide = o.side;
    Scene scene;
    std::string error, warning;
    ASSERT_TRUE(ModelImport::Load(path, limits, scene, error, &warning)) << error;
    EXPECT_EQ(warning, "");
    ASSERT_EQ(scene.Textures().size(), 1u);
    const Texture& texture = scene.Textures()[0];
    ASSERT_EQ(texture.width, o.width);
    ASSERT_EQ(texture.height, o.height);
    const auto at = [&texture](int x, int y) {
      return &texture.rgba[(static_cast<std::size_t>(y) * texture.width + x) * 4];
    };
    // Rows bottom first: the image's top is the texture's last row.
    const std::uint8_t* above = at(texture.width * 3 / 4, texture.height - 1);
    const std::uint8_t* below = at(texture.width * 3 / 4, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(above, above + 4),
              (std::vector<std::uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(std::vector<std::uint8_t>(below, below + 4),
              (std::vector<std::uint8_t>{0, 0, 255, 255}));
    if (!o.grey) continue;
    const int middle = texture.height / 2;
    for (int x = 0; x < texture.width / 2 - 1; x += 97)
      EXPECT_NEAR(at(x, middle)[0], 188, 8) << "column " << x;
  }
}

TEST_F(TempFolder, ModelLoadTakesTheMaterialColourOfAnObj) {
  Write("box.mtl", "newmtl paint\nKd 0.9 0.1 0.1\n");
  const std::string path = Write("box.obj", Obj("mtllib box.mtl\nusemtl paint\n"));
  Scene scene;
  std::string error;
  ASSERT_TRUE(ModelImport::Load(path, ImportLimits{}, scene, error)) << error;
  ASSERT_FALSE(scene.Empty());
  EXPECT_NEAR(scene.Vertices()[0].colour[0], 0.9f, 1e-4f);
  EXPECT_NEAR(scene.Vertices()[0].colour[1], 0.1f, 1e-4f);
}

// Phong materials in the metallic-roughness model: shininess to roughness ((2 / (n + 2))^(1/4)),
// a bright tinted specular to a metal in that colour, a grey one on a bright diffuse to a
// dielectric, OBJ's d and Tr to a blended opacity, the emissive colour to emission (linear).
TEST_F(TempFolder, ModelLoadMapsPhongMaterialsToMetallicRoughness) {
  const struct {
    const char* name;
    const char* mtl;
    float roughness, metallic, opacity, red;  // red: of the base colour, sRGB
    std::uint8_t alpha;
  } cases[] = {
      {"Plastic", "Kd 0.8 0.1 0.1\nKs 0.5 0.5 0.5\nNs 32\n", 0.4925f, 0, 1, 0.8f,
       Material::kOpaque},
      {"Gold", "Kd 0.1 0.1 0.1\nKs 1 0.8 0.3\nNs 200\n", 0.3154f, 1, 1, 1.0f, Material::kOpaque},
      {"Dull", "Kd 0.5 0.5 0.5\n", 0.8f, 0, 1, 0.5f, Material::kOpaque},
      {"Glass", "Kd 0.2 0.2 0.2\nd 0.3\n", 0.8f, 0, 0.3f, 0.2f, Material::kBlend},
      {"Tinted", "Kd 0.2 0.2 0.2\nTr 0.25\n", 0.8f, 0, 0.75f, 0.2f, Material::kBlend},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write("box.mtl", std::string("newmtl paint\n") + c.mtl + "Ke 0.5 0 0\n");
    const std::string path = Write("box.obj", Obj("mtllib box.mtl\nusemtl paint\n"));
    Scene scene;
    std::string error;
    ASSERT_TRUE(ModelLoader::Load(path, scene, error)) << error;
    ASSERT_EQ(scene.Materials().size(), 1u);
    EXPECT_EQ(scene.Vertices()[0].material, 0);
    const Material& m = scene.Materials()[0];
    EXPECT_NEAR(m.roughness, c.roughness, 1e-3f);
    EXPECT_FLOAT_EQ(m.metallic, c.metallic);
    EXPECT_NEAR(m.opacity, c.opacity, 1e-4f);
    EXPECT_EQ(m.alpha, c.alpha);
    EXPECT_NEAR(scene.Vertices()[0].colour[0], c.red, 1e-4f);
    EXPECT_NEAR(m.emissive[0], 0.2176f, 1e-3f) << "0.5 encoded, linear";
    EXPECT_EQ(m.doubleSided, 1);
  }
}

// A material's normal map (OBJ's norm) and emission map (map_Ke, at full strength where Ke is
// not given) reach the scene on the corners' coordinates; a bump map (heights) is not read.
TEST_F(TempFolder, ModelLoadReadsNormalAndEmissionMaps) {
  const std::vector<std::uint8_t> pixel = {128, 128, 255, 255};
  PngFrameWriter png(folder_.string(), 1, 1);
  ASSERT_TRUE(png.AddFrame(pixel)) << png.Error();
  Write("maps.mtl", "newmtl paint\nKd 1 1 1\nnorm frame_00000.png\nmap_Ke frame_00000.png\n");
  Write("bump.mtl", "newmtl paint\nKd 1 1 1\nmap_Bump frame_00000.png\n");
  for (const char* mtl : {"maps.mtl", "bump.mtl"}) {
    SCOPED_TRACE(mtl);
    const std::string path =
        Write("square.obj", std::string("mtllib ") + mtl +
                                "\nusemtl paint\nv 0 0 0\nv 4 0 0\nv 4 1 0\nv 0 1 0\n"
                                "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n");
    Scene scene;
    std::string error;
    ASSERT_TRUE(ModelLoader::Load(path, scene, error)) << error;
    ASSERT_EQ(scene.Materials().size(), 1u);
    const Material& m = scene.Materials()[0];
    if (std::string(mtl) == "bump.mtl") {
      EXPECT_EQ(m.normal.texture, -1);
      continue;
    }
    EXPECT_GE(m.normal.texture, 0);
    EXPECT_GE(m.emission.texture, 0);
    EXPECT_FLOAT_EQ(m.emissive[0], 1.0f);
    EXPECT_EQ(scene.Vertices()[0].texture, -1) << "no base colour texture";
    bool spread = false;
    for (const Vertex& v : scene.Vertices()) spread = spread || v.uv[0] > 0.5f;
    EXPECT_TRUE(spread) << "the corners keep their coordinates for the maps";
  }
}

// Each mesh in a blended material takes a material of its own, so that blended meshes are drawn
// back to front one by one; opaque ones share theirs.
TEST_F(TempFolder, ModelLoadGivesEachBlendedMeshItsOwnMaterial) {
  Write("two.mtl", "newmtl glass\nKd 0.2 0.2 1\nd 0.5\nnewmtl paint\nKd 1 0 0\n");
  std::string obj = "mtllib two.mtl\n";
  for (int i = 0; i < 4; ++i) {
    const int x = i * 2, first = i * 3 + 1;
    obj += "o part" + std::to_string(i) + "\nusemtl " + (i < 2 ? "glass" : "paint") + "\nv " +
           std::to_string(x) + " 0 0\nv " + std::to_string(x + 1) + " 0 0\nv " + std::to_string(x) +
           " 1 0\nf " + std::to_string(first) + " " + std::to_string(first + 1) + " " +
           std::to_string(first + 2) + "\n";
  }
  Scene scene;
  std::string error;
  ASSERT_TRUE(ModelLoader::Load(Write("two.obj", obj), scene, error)) << error;
  ASSERT_EQ(scene.TriangleCount(), 4u);
  std::set<int> blended, opaque;
  for (std::size_t t = 0; t < 4; ++t) {
    const int m = scene.Corner(3 * t).material;
    ASSERT_GE(m, 0);
    (scene.Materials()[static_cast<std::size_t>(m)].Blended() ? blended : opaque).insert(m);
  }
  EXPECT_EQ(blended.size(), 2u);
  EXPECT_EQ(opaque.size(), 1u);
}

// The box with one stored normal per face: the face's outward normal tilted towards +Y, turned
// inward when inward.
std::string ObjWithNormals(bool inward) {
  std::ostringstream out;
  for (const auto& c : kCorners) out << "v " << c[0] << ' ' << c[1] << ' ' << c[2] << '\n';
  for (const auto& q : kQuads) {
    const glm::vec3 a(kCorners[q[0]][0], kCorners[q[0]][1], kCorners[q[0]][2]);
    const glm::vec3 b(kCorners[q[1]][0], kCorners[q[1]][1], kCorners[q[1]][2]);
    const glm::vec3 c(kCorners[q[2]][0], kCorners[q[2]][1], kCorners[q[2]][2]);
    glm::vec3 n = glm::normalize(glm::cross(b - a, c - a)) + glm::vec3(0.0f, 0.3f, 0.0f);
    if (inward) n = -n;
    out << "vn " << n.x << ' ' << n.y << ' ' << n.z << '\n';
  }
  for (std::size_t f = 0; f < std::size(kQuads); ++f) {
    out << 'f';
    for (int i : kQuads[f]) out << ' ' << i + 1 << "//" << f + 1;
    out << '\n';
  }
  return out.str();
}

// Normals that light most faces from inside are the file's mistake: the winding decides. Those
// that agree with it are the author's, kept as they are (tilted).
TEST_F(TempFolder, ModelLoadKeepsStoredNormalsOnlyWhereTheyAgreeWithTheWinding) {
  for (bool inward : {false, true}) {
    const std::string path = Write("box.obj", ObjWithNormals(inward));
    Scene scene;
    std::string error;
    ASSERT_TRUE(ModelImport::Load(path, ImportLimits{}, scene, error)) << error;
    ASSERT_EQ(scene.TriangleCount(), 12u);
    for (std::size_t t = 0; t < scene.TriangleCount(); ++t) {
      const Vertex v[3] = {scene.Corner(3 * t), scene.Corner(3 * t + 1), scene.Corner(3 * t + 2)};
      auto p = [&](int i) {
        return glm::vec3(v[i].position[0], v[i].position[1], v[i].position[2]);
      };
      const glm::vec3 face = glm::normalize(glm::cross(p(1) - p(0), p(2) - p(0)));
      for (const Vertex& corner : v) {
        const glm::vec3 n(corner.normal[0], corner.normal[1], corner.normal[2]);
        if (inward) {
          EXPECT_NEAR(glm::dot(n, face), 1.0f, 1e-5f) << t;
        } else {
          EXPECT_NEAR(glm::dot(n, glm::normalize(face + glm::vec3(0.0f, 0.3f, 0.0f))), 1.0f, 1e-5f)
              << t;
        }
      }
    }
  }
}

const struct {
  const char* name;
  const char* file;
  const char* content;
  std::size_t points, segments;
} cloudCases[] = {
    {"PlyPointCloud", "cloud.ply",
     "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
     "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
     "end_header\n0 0 0 255 0 0\n0 0 1 0 255 0\n0 1 0 0 0 255\n0 1 1 255 255 0\n",
     4, 0},
    {"ObjVerticesOnly", "points.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n", 3, 0},
    {"ObjPoints", "points.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\np 1 2\np 3\n", 3, 0},
    {"ObjPolyline", "lines.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2 3\n", 0, 2},
};

class ModelLoadCloud : public TempFolder, public ::testing::WithParamInterface<int> {};

// Points and segments with no face among them: drawn as they are, not refused for want of
// triangles, and centred like a mesh.
TEST_P(ModelLoadCloud, ReadsPointsAndLines) {
  const auto& c = cloudCases[GetParam()];
  const std::string path = Write(c.file, c.content);
  Scene scene;
  std::string error;
  ASSERT_TRUE(ModelImport::Load(path, ImportLimits{}, scene, error)) << error;
  EXPECT_EQ(scene.TriangleCount(), 0u);
  EXPECT_EQ(scene.Points().size(), c.points);
  EXPECT_EQ(scene.LineCount(), c.segments);
  EXPECT_EQ(scene.Centre(), glm::vec3(0.0f));
  EXPECT_GT(scene.Radius(), 0.4f);
  Scene inProcess;
  ASSERT_TRUE(ModelLoader::Load(path, inProcess, error)) << error;
  auto same = [](const std::vector<Vertex>& a, const std::vector<Vertex>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Vertex)) == 0);
  };
  EXPECT_TRUE(same(inProcess.Points(), scene.Points()));
  EXPECT_TRUE(same(inProcess.Lines(), scene.Lines()));
}

INSTANTIATE_TEST_SUITE_P(Files, ModelLoadCloud,
                         ::testing::Range(0, static_cast<int>(std::size(cloudCases))),
                         [](const auto& info) { return std::string(cloudCases[info.param].name); });

const struct {
  const char* name;
  const char* file;
  const char* content;  // null: no file; "/": a folder; "|": a FIFO; "c": a character device
} failCases[] = {
    {"Missing", "nothing.obj", nullptr},
    {"Folder", "models.obj", "/"},
    // Opening a FIFO for reading waits for a writer for ever.
    {"Fifo", "pipe.obj", "|"},
    {"CharacterDevice", "zero.stl", "c"},
    {"MissingFolderOnTheWay", "nothing/box.obj", nullptr},
    {"EmptyObj", "empty.obj", ""},
    {"EmptyStl", "empty.stl", ""},
    {"TextThatIsNoModel", "notes.xyz1", "hello, this is no mesh at all\n"},
    {"TruncatedBinaryStl", "cut.stl", "\x01\x02\x03 only a header, far too short"},
    {"ObjWithDegenerateFaceOnly", "flat.obj", "v 0 0 0\nv 1 1 1\nv 2 2 2\nf 1 2 3\n"},
};

class ModelLoadFailure : public TempFolder, public ::testing::WithParamInterface<int> {};

// Scene kept and one line naming the file, where it must: both in-process and through the child.
void ExpectFailure(bool loaded, const std::string& path, const std::string& error,
                   const Scene& scene) {
  EXPECT_FALSE(loaded);
  EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
  EXPECT_GT(error.size(), path.size() + 4) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_EQ(scene.TriangleCount(), 1u);
}

Scene OneTriangle() {
  Scene scene;
  scene.AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1});
  return scene;
}

TEST_P(ModelLoadFailure, IsOneLineNamingTheFileAndKeepsTheScene) {
  const auto& c = failCases[GetParam()];
  std::string path = PathOf(c.file);
  const std::string content = c.content ? c.content : "";
  if (content == "/") {
    std::filesystem::create_directory(path);
  } else if (content == "|") {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
  } else if (content == "c") {
    if (::mknod(path.c_str(), S_IFCHR | 0600, ::makedev(1, 5)) != 0)
      GTEST_SKIP() << "cannot make a device node here (" << std::strerror(errno) << "): needs root";
  } else if (c.content != nullptr) {
    Write(c.file, c.content);
  }
  Scene scene = OneTriangle();
  std::string error;
  ExpectFailure(ModelLoader::Load(path, scene, error), path, error, scene);
  const std::string inProcess = error;
  ExpectFailure(ModelImport::Load(path, ImportLimits{}, scene, error), path, error, scene);
  EXPECT_EQ(error, inProcess);
}

INSTANTIATE_TEST_SUITE_P(Files, ModelLoadFailure,
                         ::testing::Range(0, static_cast<int>(std::size(failCases))),
                         [](const auto& info) { return std::string(failCases[info.param].name); });

// Vertices that are not finite or lie beyond 1e30, as a stray one in a file or a point cloud's
// failed samples: left out with what uses them, the rest drawn and centred as without them,
// and one warning that says how many; by our own readers (OBJ, STL) and by the importer alike.
std::string PointPly(const std::vector<std::string>& points) {
  std::string ply = "ply\nformat ascii 1.0\nelement vertex " + std::to_string(points.size()) +
                    "\nproperty float x\nproperty float y\nproperty float z\nend_header\n";
  for (const std::string& p : points) ply += p + "\n";
  return ply;
}

const struct {
  const char* name;
  const char* file;
  std::string (*content)();
  std::size_t triangles, points, segments;
  const char* leftOut;  // the warning's count
} strayCases[] = {
    {"ObjFace", "stray.obj", [] { return Obj() + "v 1e39 0 0\nf 1 2 9\n"; }, 12, 0, 0, "1 vertex"},
    {"ObjFacesOfFarVertices", "far.obj",
     [] { return Obj() + "v -2e30 0 0\nv 0 1e35 0\nf 1 2 9\nf 9 10 1\nf 10 1 2\n"; }, 12, 0, 0,
     "2 vertices"},
    {"AsciiStlFacet", "stray.stl",
     [] {
       std::string stl = AsciiStl();
       stl.insert(stl.rfind("endsolid"),
                  " facet normal 0 0 0\n  outer loop\n   vertex 1e39 0 0\n"
                  "   vertex 1 0 -1\n   vertex 1 4 -1\n  endloop\n"
                  " endfacet\n");
       return stl;
     },
     12, 0, 0, "1 vertex"},
    {"PlyFaceThroughTheImporter", "stray.ply",
     [] {
       std::string ply = RedPly();
       ply.replace(ply.find("vertex 8"), 8, "vertex 9");
       ply.replace(ply.find("face 6"), 6, "face 7");
       ply.insert(ply.find("4 0 3 2 1"), "1e38 0 0 255 0 0\n");
       return ply + "3 0 1 8\n";
     },
     12, 0, 0, "1 vertex"},
    {"PlyCloud", "cloud.ply",
     [] {
       return PointPly(
           {"0 0 0", "1 0 0", "0 1 0", "1e38 0 0", "0 -3e38 0", "0 0 1e39", "5e30 5e30 5e30"});
     },
     0, 3, 0, "4 vertices"},
    {"ObjLineThroughTheImporter", "line.obj",
     [] { return std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1e38 0 0\nl 1 2 3 4\n"); }, 0, 0, 2,
     "1 vertex"},
};

class ModelLoadStray : public TempFolder, public ::testing::WithParamInterface<int> {};

TEST_P(ModelLoadStray, LeavesOutWhatCannotBePlacedAndSaysHowMuch) {
  const auto& c = strayCases[GetParam()];
  const std::string path = Write(c.file, c.content());
  for (const bool child : {false, true}) {
    Scene scene;
    std::string error, warning;
    ASSERT_TRUE(child ? ModelImport::Load(path, ImportLimits{}, scene, error, &warning)
                      : ModelLoader::Load(path, scene, error, &warning))
        << error;
    EXPECT_EQ(scene.TriangleCount(), c.triangles);
    EXPECT_EQ(scene.Points().size(), c.points);
    EXPECT_EQ(scene.LineCount(), c.segments);
    // The centre and the size of what is drawn, not of the stray vertices.
    EXPECT_EQ(scene.Centre(), glm::vec3(0.0f)) << child;
    EXPECT_LT(scene.Radius(), 3.0f);
    EXPECT_EQ(warning.rfind(path + ": left out " + c.leftOut + " that ", 0), 0u) << warning;
    EXPECT_NE(warning.find("not finite or li"), std::string::npos) << warning;
    EXPECT_EQ(warning.find('\n'), std::string::npos) << warning;
    ExpectFramed(scene, scene.StartCamera(1.5f), 1.5f);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ModelLoadStray,
                         ::testing::Range(0, static_cast<int>(std::size(strayCases))),
                         [](const auto& info) { return std::string(strayCases[info.param].name); });

// Nothing left once they are left out: nothing to show, saying why.
TEST_F(TempFolder, ModelLoadOfOnlyStrayVerticesHasNothingToShowAndSaysWhy) {
  for (const auto& [file, content] :
       {std::pair<const char*, std::string>{"far.obj",
                                            "v 1e39 0 0\nv 0 1e39 0\nv 0 0 1e39\nf 1 2 3\n"},
        {"far.ply", PointPly({"1e38 0 0", "0 1e39 0", "0 0 -1e31"})}}) {
    const std::string path = Write(file, content);
    Scene scene = OneTriangle();
    std::string error;
    EXPECT_FALSE(ModelLoader::Load(path, scene, error));
    EXPECT_EQ(error, path +
                         ": the model has nothing to show (what is left once its 3 vertices "
                         "not finite or beyond 1e30 are left out has no triangles, lines or "
                         "points)");
    EXPECT_FALSE(ModelImport::Load(path, ImportLimits{}, scene, error));
    EXPECT_NE(error.find("3 vertices not finite or beyond 1e30"), std::string::npos) << error;
    EXPECT_EQ(scene.TriangleCount(), 1u);
  }
}

// A binary PLY that declares far more vertices than it holds: the importer makes room for all
// of them before it finds out.
std::string PlyPromisingMillionsOfVertices() {
  return "ply\nformat binary_little_endian 1.0\nelement vertex 20000000\nproperty float x\n"
         "property float y\nproperty float z\nend_header\nAAAABBBBCCCC";
}

const struct {
  const char* name;
  const char* file;
  std::string (*content)();
  double seconds;
  std::uint64_t memoryMb;
  const char* error;  // after "PATH: "
} importerCases[] = {
    // The importer's ASCII PLY reader spins for ever on this header.
    {"Hangs", "hang.ply", [] { return std::string("ply\nformat ascii 1.0 "); }, 1, 4096,
     "the importer gave up after 1 s"},
    {"HangsWithAFractionalTimeout", "hang.ply",
     [] { return std::string("ply\nformat ascii 1.0 "); }, 0.25, 4096,
     "the importer gave up after 0.25 s"},
    // A vertex cut short makes the importer fail its own assertion and abort.
    {"Aborts", "cut.ply", [] { return std::string(kRedPlyHeader) + "-1 0 -1 255 "; }, 30, 4096,
     "the importer crashed (SIGABRT)"},
    {"NeedsTooMuchMemory", "huge.ply", PlyPromisingMillionsOfVertices, 30, 32,
     "the importer needed more than 32 MB"},
};

class ModelImportFailure : public TempFolder, public ::testing::WithParamInterface<int> {};

TEST_P(ModelImportFailure, StopsTheImporterWithOneLine) {
  const auto& c = importerCases[GetParam()];
  const std::string path = Write(c.file, c.content());
  ImportLimits limits;
  limits.seconds = c.seconds;
  limits.memoryMb = c.memoryMb;
  Scene scene = OneTriangle();
  std::string error;
  EXPECT_FALSE(ModelImport::Load(path, limits, scene, error));
  EXPECT_EQ(error, path + ": " + c.error);
  EXPECT_EQ(scene.TriangleCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, ModelImportFailure,
                         ::testing::Range(0, static_cast<int>(std::size(importerCases))),
                         [](const auto& info) {
                           return std::string(importerCases[info.param].name);
                         });

// While the importer works, the host is told how far it has come, with the file's size.
TEST_F(TempFolder, ModelImportTellsHowFarItHasCome) {
  const std::string content = "ply\nformat ascii 1.0 ";
  const std::string path = Write("hang.ply", content);
  ImportLimits limits;
  limits.seconds = 0.3;
  std::vector<ImportProgress> told;
  limits.onProgress = [&](const ImportProgress& progress) { told.push_back(progress); };
  Scene scene;
  std::string error;
  EXPECT_FALSE(ModelImport::Load(path, limits, scene, error));
  ASSERT_GE(told.size(), 3u) << "every few tens of milliseconds";
  EXPECT_EQ(told.back().fileBytes, content.size());
  EXPECT_GE(told.back().bytesRead, content.size()) << "the importer has read the file";
  EXPECT_EQ(told.back().answerBytes, 0u);
}

const struct {
  const char* name;
  ImportProgress progress;
  const char* line;  // after "m.obj: "
} progressCases[] = {
    {"Reading", {10 * 1048576, 3 * 1048576 + 524288, 0, 0}, "reading 3.5 of 10.0 MB"},
    {"Starting", {10 * 1048576, 0, 0, 0}, "reading 0.0 of 10.0 MB"},
    {"MakingTheMeshes", {10 * 1048576, 10 * 1048576 + 4096, 0, 0}, "making the meshes"},
    {"ReceivingBeforeTheHeader", {10, 20, 20, 0}, "receiving 0.0 MB"},
    {"Receiving", {10, 20, 1048576, 4 * 1048576}, "receiving 1.0 of 4.0 MB"},
};

class ImportProgressLine : public ::testing::TestWithParam<int> {};

TEST_P(ImportProgressLine, SaysWhatTheImportIsDoing) {
  const auto& c = progressCases[GetParam()];
  EXPECT_EQ(c.progress.Line("m.obj"), std::string("m.obj: ") + c.line);
}

INSTANTIATE_TEST_SUITE_P(Stages, ImportProgressLine,
                         ::testing::Range(0, static_cast<int>(std::size(progressCases))),
                         [](const auto& info) {
                           return std::string(progressCases[info.param].name);
                         });

// The memory limit is on what the import takes, not on the machine: the same file is read to
// its end, and found damaged, within a limit it fits in.
TEST_F(TempFolder, ModelImportWithinTheMemoryLimitReadsToTheEnd) {
  const std::string path = Write("huge.ply", PlyPromisingMillionsOfVertices());
  ImportLimits limits;
  limits.memoryMb = 4096;
  Scene scene;
  std::string error;
  EXPECT_FALSE(ModelImport::Load(path, limits, scene, error));
  EXPECT_EQ(error.rfind(path + ": cannot read the model", 0), 0u) << error;
}

}  // namespace

namespace {

// A wavy grid of n x n quads as OBJ, without normals, with `extra` lines before the faces.
std::string WavyGridObj(int n, const std::string& extra) {
  std::ostringstream out;
  out << extra;
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      const double x = static_cast<double>(i) / n, y = static_cast<double>(j) / n;
      out << "v " << x << ' ' << y << ' ' << 0.2 * std::sin(5 * x) * std::cos(7 * y) << '\n';
    }
  }
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const int a = i * (n + 1) + j + 1, b = a + n + 1;
      out << "f " << a << ' ' << b << ' ' << b + 1 << ' ' << a + 1 << '\n';
    }
  }
  return out.str();
}

}  // namespace

// A plain OBJ is read by our own reader, one naming a material library by the general
// importer (the library missing, it draws in the same neutral colour): the two give the same
// triangles, corner by corner, with the same smooth normals.
TEST_F(TempFolder, OwnReaderGivesWhatTheImporterGives) {
  Scene own, general;
  std::string error;
  ASSERT_TRUE(ModelLoader::Load(Write("plain.obj", WavyGridObj(30, "")), own, error)) << error;
  ASSERT_TRUE(
      ModelLoader::Load(Write("named.obj", WavyGridObj(30, "mtllib none.mtl\n")), general, error))
      << error;
  ASSERT_EQ(own.TriangleCount(), 1800u);
  ASSERT_EQ(general.TriangleCount(), own.TriangleCount());
  EXPECT_EQ(general.Vertices().size(), own.Vertices().size());
  EXPECT_EQ(general.GetUp(), own.GetUp());
  for (std::size_t i = 0; i < own.TriangleCount() * 3; ++i) {
    const Vertex &a = own.Corner(i), &b = general.Corner(i);
    for (int k = 0; k < 3; ++k) {
      ASSERT_NEAR(a.position[k], b.position[k], 1e-6f) << i;
      ASSERT_NEAR(a.normal[k], b.normal[k], 1e-5f) << i;
      ASSERT_EQ(a.colour[k], b.colour[k]) << i;
    }
  }
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "Base64.h"
#include "TempFolder.h"
#include "model/ModelLoader.h"

namespace {

using nuvtestsupport::Base64;

using nuvhost::model::ModelLoader;
using nuvhost::model::Scene;

// A box x [-1, 1], y [0, 4], z [-1, 1], counter-clockwise from outside, each corner's normal
// pointing away from the box's centre.
const float kCorners[8][3] = {{-1, 0, -1}, {1, 0, -1}, {1, 4, -1}, {-1, 4, -1},
                              {-1, 0, 1},  {1, 0, 1},  {1, 4, 1},  {-1, 4, 1}};
const int kQuads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                          {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}};
const int kLower[4] = {0, 1, 4, 5};
const int kUpper[4] = {2, 3, 6, 7};

glm::vec3 NormalOf(int corner) {
  const float* c = kCorners[corner];
  return glm::normalize(glm::vec3(c[0], c[1] - 2, c[2]));
}

const double kQuarter = std::acos(0.0);

// The box skinned to two bones. The node that holds it turns it a quarter about X; the bones'
// nodes are Lower (`lower`: turned a quarter about Z) and its child Upper, 6 up Lower's Y. Bound as
// in `influences` (by default the bottom corners to Lower and the top ones to Upper, whose offset
// takes them down 4), the box lies along -X, stretched to 6 long, where its node alone would
// stand it on its end along Z.
struct Rig {
  struct Influence {
    int bone;
    float weight;
  };
  std::string names[2] = {"Lower", "Upper"};
  // Text of the offsets' numbers, so that a case can damage one.
  std::string offsets[2];
  std::vector<Influence> influences[8];
  glm::mat4 lower = glm::rotate(glm::mat4(1.0f), float(kQuarter), {0, 0, 1});

  Rig() {
    offsets[0] = Numbers(glm::mat4(1.0f));
    offsets[1] = Numbers(glm::translate(glm::mat4(1.0f), glm::vec3(0, -4, 0)));
    for (int v : kLower) influences[v] = {{0, 1.0f}};
    for (int v : kUpper) influences[v] = {{1, 1.0f}};
  }

  static glm::mat4 Body() { return glm::rotate(glm::mat4(1.0f), float(kQuarter), {1, 0, 0}); }
  static glm::mat4 Upper() { return glm::translate(glm::mat4(1.0f), glm::vec3(0, 6, 0)); }

  // A matrix's numbers in glm's (column by column) order, which the X format's rows and glTF's
  // arrays both take; Collada's rows are the transpose. Each with a decimal point, without
  // which the X reader takes "1,0" for one number with a decimal comma.
  static std::string Numbers(const glm::mat4& m, const char* separator = ",") {
    std::ostringstream out;
    out << std::fixed;
    for (int i = 0; i < 16; ++i) out << (i > 0 ? separator : "") << glm::value_ptr(m)[i];
    return out.str();
  }
};

std::string X(const Rig& rig) {
  std::ostringstream out;
  out << std::fixed << "xof 0303txt 0032\nFrame Body {\n FrameTransformMatrix { "
      << Rig::Numbers(Rig::Body()) << ";; }\n Mesh box {\n  8;\n";
  for (int v = 0; v < 8; ++v) {
    const float* c = kCorners[v];
    out << "  " << c[0] << ';' << c[1] << ';' << c[2] << ';' << (v < 7 ? "," : ";") << '\n';
  }
  out << "  6;\n";
  for (int q = 0; q < 6; ++q) {
    const int* f = kQuads[q];
    out << "  4;" << f[0] << ',' << f[1] << ',' << f[2] << ',' << f[3] << ';' << (q < 5 ? "," : ";")
        << '\n';
  }
  out << "  MeshNormals {\n   8;\n";
  for (int v = 0; v < 8; ++v) {
    const glm::vec3 n = NormalOf(v);
    out << "   " << n.x << ';' << n.y << ';' << n.z << ';' << (v < 7 ? "," : ";") << '\n';
  }
  out << "   6;\n";
  for (int q = 0; q < 6; ++q) {
    const int* f = kQuads[q];
    out << "   4;" << f[0] << ',' << f[1] << ',' << f[2] << ',' << f[3] << ';'
        << (q < 5 ? "," : ";") << '\n';
  }
  out << "  }\n";
  for (int b = 0; b < 2; ++b) {
    std::vector<int> vertices;
    std::vector<float> weights;
    for (int v = 0; v < 8; ++v) {
      for (const Rig::Influence& i : rig.influences[v]) {
        if (i.bone != b) continue;
        vertices.push_back(v);
        weights.push_back(i.weight);
      }
    }
    if (vertices.empty()) continue;
    out << "  SkinWeights {\n   \"" << rig.names[b] << "\";\n   " << vertices.size() << ";\n   ";
    for (std::size_t i = 0; i < vertices.size(); ++i) out << (i > 0 ? "," : "") << vertices[i];
    out << ";\n   ";
    for (std::size_t i = 0; i < weights.size(); ++i) out << (i > 0 ? "," : "") << weights[i];
    out << ";\n   " << rig.offsets[b] << ";;\n  }\n";
  }
  out << " }\n}\nFrame Lower {\n FrameTransformMatrix { " << Rig::Numbers(rig.lower)
      << ";; }\n Frame Upper {\n  FrameTransformMatrix { " << Rig::Numbers(Rig::Upper())
      << ";; }\n }\n}\n";
  return out.str();
}

// glTF names its joints by node, so the rig's names are those of its nodes; its offsets are
// read as numbers.
std::string Gltf(const Rig& rig) {
  std::string data;
  auto put = [&](const void* bytes, std::size_t size) {
    data.append(static_cast<const char*>(bytes), size);
  };
  put(kCorners, sizeof kCorners);
  for (int v = 0; v < 8; ++v) put(glm::value_ptr(NormalOf(v)), 12);
  for (const auto& q : kQuads) {
    for (int i : {q[0], q[1], q[2], q[0], q[2], q[3]}) {
      const auto index = static_cast<std::uint16_t>(i);
      put(&index, 2);
    }
  }
  for (const auto& influences : rig.influences) {
    std::uint16_t joints[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < influences.size(); ++i)
      joints[i] = static_cast<std::uint16_t>(influences[i].bone);
    put(joints, sizeof joints);
  }
  for (const auto& influences : rig.influences) {
    float weights[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < influences.size(); ++i) weights[i] = influences[i].weight;
    put(weights, sizeof weights);
  }
  for (const std::string& offset : rig.offsets) {
    std::istringstream numbers(offset);
    for (int i = 0; i < 16; ++i) {
      float value = 0;
      numbers >> value;
      numbers.ignore(1);
      put(&value, 4);
    }
  }
  std::ostringstream out;
  out << R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0,1]}],"nodes":[)"
      << R"({"name":"Body","mesh":0,"skin":0,"matrix":[)" << Rig::Numbers(Rig::Body()) << "]},"
      << R"({"name":"Lower","children":[2],"matrix":[)" << Rig::Numbers(rig.lower) << "]},"
      << R"({"name":"Upper","matrix":[)" << Rig::Numbers(Rig::Upper()) << "]}],"
      << R"("skins":[{"joints":[1,2],"inverseBindMatrices":5}],)"
      << R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1,"JOINTS_0":3,)"
      << R"("WEIGHTS_0":4},"indices":2}]}],)"
      << R"("buffers":[{"byteLength":)" << data.size()
      << R"(,"uri":"data:application/octet-stream;base64,)" << Base64(data) << R"("}],)"
      << R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":96},)"
      << R"({"buffer":0,"byteOffset":96,"byteLength":96},)"
      << R"({"buffer":0,"byteOffset":192,"byteLength":72},)"
      << R"({"buffer":0,"byteOffset":264,"byteLength":64},)"
      << R"({"buffer":0,"byteOffset":328,"byteLength":128},)"
      << R"({"buffer":0,"byteOffset":456,"byteLength":128}],)"
      << R"("accessors":[{"bufferView":0,"componentType":5126,"count":8,"type":"VEC3",)"
      << R"("min":[-1,0,-1],"max":[1,4,1]},)"
      << R"({"bufferView":1,"componentType":5126,"count":8,"type":"VEC3"},)"
      << R"({"bufferView":2,"componentType":5123,"count":36,"type":"SCALAR"},)"
      << R"({"bufferView":3,"componentType":5123,"count":8,"type":"VEC4"},)"
      << R"({"bufferView":4,"componentType":5126,"count":8,"type":"VEC4"},)"
      << R"({"bufferView":5,"componentType":5126,"count":2,"type":"MAT4"}]})";
  return out.str();
}

std::string Collada(const Rig& rig) {
  const auto rows = [](const glm::mat4& m) { return Rig::Numbers(glm::transpose(m), " "); };
  std::ostringstream out;
  out << R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
 <asset><up_axis>Y_UP</up_axis></asset>
 <library_geometries><geometry id="box" name="box"><mesh>
  <source id="box-p"><float_array id="box-p-a" count="24">)";
  for (const auto& c : kCorners) out << c[0] << ' ' << c[1] << ' ' << c[2] << ' ';
  out << R"(</float_array>
   <technique_common><accessor source="#box-p-a" count="8" stride="3"><param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
  <source id="box-n"><float_array id="box-n-a" count="24">)";
  for (int v = 0; v < 8; ++v)
    out << NormalOf(v).x << ' ' << NormalOf(v).y << ' ' << NormalOf(v).z << ' ';
  out << R"(</float_array>
   <technique_common><accessor source="#box-n-a" count="8" stride="3"><param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
  <vertices id="box-v"><input semantic="POSITION" source="#box-p"/></vertices>
  <polylist count="6"><input semantic="VERTEX" source="#box-v" offset="0"/><input semantic="NORMAL" source="#box-n" offset="1"/>
   <vcount>4 4 4 4 4 4</vcount><p>)";
  for (const auto& q : kQuads) {
    for (int i : q) out << i << ' ' << i << ' ';
  }
  out << R"(</p></polylist>
 </mesh></geometry></library_geometries>
 <library_controllers><controller id="skin"><skin source="#box">
  <bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>
  <source id="skin-j"><Name_array id="skin-j-a" count="2">)"
      << rig.names[0] << ' ' << rig.names[1] << R"(</Name_array>
   <technique_common><accessor source="#skin-j-a" count="2" stride="1"><param name="JOINT" type="name"/></accessor></technique_common></source>
  <source id="skin-m"><float_array id="skin-m-a" count="32">)";
  for (const std::string& offset : rig.offsets) {
    std::istringstream numbers(offset);
    glm::mat4 m(1.0f);
    for (int i = 0; i < 16; ++i) {
      std::string number;
      std::getline(numbers, number, ',');
      glm::value_ptr(m)[i] = number == "nan" ? NAN : std::stof(number);
    }
    out << rows(m) << ' ';
  }
  std::vector<float> weights;
  std::ostringstream counts, pairs;
  for (const auto& influences : rig.influences) {
    counts << influences.size() << ' ';
    for (const Rig::Influence& i : influences) {
      pairs << i.bone << ' ' << weights.size() << ' ';
      weights.push_back(i.weight);
    }
  }
  out << R"(</float_array>
   <technique_common><accessor source="#skin-m-a" count="2" stride="16"><param name="TRANSFORM" type="float4x4"/></accessor></technique_common></source>
  <source id="skin-w"><float_array id="skin-w-a" count=")"
      << weights.size() << "\">";
  for (float w : weights) out << w << ' ';
  out << R"(</float_array>
   <technique_common><accessor source="#skin-w-a" count=")"
      << weights.size()
      << R"(" stride="1"><param name="WEIGHT" type="float"/></accessor></technique_common></source>
  <joints><input semantic="JOINT" source="#skin-j"/><input semantic="INV_BIND_MATRIX" source="#skin-m"/></joints>
  <vertex_weights count="8"><input semantic="JOINT" source="#skin-j" offset="0"/><input semantic="WEIGHT" source="#skin-w" offset="1"/>
   <vcount>)"
      << counts.str() << "</vcount><v>" << pairs.str() << R"(</v></vertex_weights>
 </skin></controller></library_controllers>
 <library_visual_scenes><visual_scene id="scene">
  <node id="Body" name="Body"><matrix>)"
      << rows(Rig::Body())
      << R"(</matrix><instance_controller url="#skin"><skeleton>#Lower</skeleton></instance_controller></node>
  <node id="Lower" name="Lower" sid="Lower" type="JOINT"><matrix>)"
      << rows(rig.lower) << R"(</matrix>
   <node id="Upper" name="Upper" sid="Upper" type="JOINT"><matrix>)"
      << rows(Rig::Upper()) << R"(</matrix></node>
  </node>
 </visual_scene></library_visual_scenes>
 <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";
  return out.str();
}

void ExpectBounds(const Scene& scene, const glm::vec3& min, const glm::vec3& max) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(scene.Min()[i], min[i], 1e-4f) << "axis " << i;
    EXPECT_NEAR(scene.Max()[i], max[i], 1e-4f) << "axis " << i;
  }
}

// Each normal the file's, pointing away from the centre along every axis: not one the winding
// gave, which would lie along one axis only.
void ExpectOutward(const Scene& scene) {
  for (const auto& v : scene.Vertices()) {
    for (int i = 0; i < 3; ++i)
      EXPECT_GT(v.normal[i] * (v.position[i] - scene.Centre()[i]), 0.0f) << "axis " << i;
  }
}

const struct {
  const char* name;
  const char* file;
  std::string (*write)(const Rig&);
} formats[] = {
    {"X", "box.x", X},
    {"Gltf", "box.gltf", Gltf},
    // Joints known by their place in the file alone, as many exporters write them.
    {"GltfWithoutNames", "box.gltf",
     [](const Rig& rig) {
       std::string text = Gltf(rig);
       for (const char* name : {R"("name":"Body",)", R"("name":"Lower",)", R"("name":"Upper",)"})
         text.erase(text.find(name), std::strlen(name));
       return text;
     }},
    {"Collada", "box.dae", Collada},
};

class SkinnedModel : public TempFolder, public ::testing::WithParamInterface<int> {};

// Placed by the bones and not by the node that holds the mesh: lying along X, 6 long, where
// the node alone would stand it up along Z, 4 long. Its normals are the file's, turned by the
// bones with the rest (each still points away from the centre, along every axis).
TEST_P(SkinnedModel, IsDrawnInItsBindPose) {
  const auto& format = formats[GetParam()];
  const std::string path = Write(format.file, format.write(Rig()));
  Scene scene;
  std::string error;
  ASSERT_TRUE(ModelLoader::Load(path, scene, error)) << error;
  EXPECT_EQ(scene.TriangleCount(), 12u);
  ExpectBounds(scene, {-3, -1, -1}, {3, 1, 1});
  ExpectOutward(scene);
}

// A bone that mirrors turns the winding inside out with the rest: turned back, so that the file's
// normals (turned by the bones too) still agree with it and light the faces from outside.
TEST_P(SkinnedModel, KeepsItsFacesOutwardWhereTheBonesMirror) {
  const auto& format = formats[GetParam()];
  Rig rig;
  rig.lower = glm::scale(rig.lower, {-1, 1, 1});
  const std::string path = Write(format.file, format.write(rig));
  Scene scene;
  std::string error;
  ASSERT_TRUE(ModelLoader::Load(path, scene, error)) << error;
  ExpectBounds(scene, {-3, -1, -1}, {3, 1, 1});
  ExpectOutward(scene);
}

INSTANTIATE_TEST_SUITE_P(Formats, SkinnedModel,
                         ::testing::Range(0, static_cast<int>(std::size(formats))),
                         [](const auto& info) { return std::string(formats[info.param].name); });

// Where the weights or the bones are not as they should be. The top corners are at x -4 with
// Lower alone, at -6 with Upper alone; where no bone moves them they stay where the node puts
// them, stood up 4 along Z from the bottom corners that Lower lays at x 0.
const struct {
  const char* name;
  void (*damage)(Rig&);
  glm::vec3 min, max;
} damageCases[] = {
    {"WeightsAreScaledToSumToOne",
     [](Rig& rig) {
       for (int v : kUpper) rig.influences[v] = {{0, 0.25f}, {1, 0.25f}};
     },
     {-2.5f, -1, -1},
     {2.5f, 1, 1}},
    {"AVertexsOnlyBoneMovesItWhole",
     [](Rig& rig) {
       for (int v : kUpper) rig.influences[v] = {{1, 0.5f}};
     },
     {-3, -1, -1},
     {3, 1, 1}},
    {"VerticesWithoutWeightsKeepTheirNode",
     [](Rig& rig) {
       for (int v : kUpper) rig.influences[v].clear();
     },
     {-1, -1, -2.5f},
     {1, 1, 2.5f}},
    {"ABoneNamingNoNodeMovesNothing",
     [](Rig& rig) { rig.names[1] = "Elsewhere"; },
     {-1, -1, -2.5f},
     {1, 1, 2.5f}},
    {"ABoneWithANonFiniteOffsetMovesNothing",
     [](Rig& rig) { rig.offsets[1] = "nan" + rig.offsets[1].substr(rig.offsets[1].find(',')); },
     {-1, -1, -2.5f},
     {1, 1, 2.5f}},
    {"ADamagedBonesWeightGoesToTheOthers",
     [](Rig& rig) {
       rig.names[1] = "Elsewhere";
       for (int v : kUpper) rig.influences[v] = {{0, 0.5f}, {1, 0.5f}};
     },
     {-2, -1, -1},
     {2, 1, 1}},
};

class DamagedSkin : public TempFolder, public ::testing::WithParamInterface<int> {};

// In the X format, whose text names bones freely and takes any number.
TEST_P(DamagedSkin, DegradesToWhatTheRestOfTheFileSays) {
  const auto& c = damageCases[GetParam()];
  Rig rig;
  c.damage(rig);
  const std::string path = Write("box.x", X(rig));
  Scene scene;
  std::string error;
  ASSERT_TRUE(ModelLoader::Load(path, scene, error)) << error;
  EXPECT_EQ(scene.TriangleCount(), 12u);
  ExpectBounds(scene, c.min, c.max);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedSkin,
                         ::testing::Range(0, static_cast<int>(std::size(damageCases))),
                         [](const auto& info) {
                           return std::string(damageCases[info.param].name);
                         });

}  // namespace

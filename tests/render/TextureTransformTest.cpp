// Texture coordinates as a glTF or Collada file gives them (glTF's V runs down the image,
// Collada's up) and as their texture transforms move them, looked at in pixels: a square seen
// face on, its texture four coloured quarters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "encode/PngFrameWriter.h"
#include "model/ModelImport.h"
#include "render/Renderer.h"

namespace {

using nuvhost::encode::PngFrameWriter;
using nuvhost::model::Camera;
using nuvhost::model::ImportLimits;
using nuvhost::model::ModelImport;
using nuvhost::model::Scene;
using nuvhost::render::Renderer;

constexpr int kWidth = 160, kHeight = 160;

// A 2 x 2 square in the plane z = 0 facing +Z, its corners at texture coordinates (0, 0) top
// left to (1, 1) bottom right, as glTF counts them; `transform` is the KHR_texture_transform
// object of its texture, or empty.
std::string Square(const std::string& transform) {
  const std::string extension =
      transform.empty() ? "" : R"(, "extensions": {"KHR_texture_transform": )" + transform + "}";
  return R"({"asset": {"version": "2.0"}, "extensionsUsed": ["KHR_texture_transform"],
  "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
  "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "TEXCOORD_0": 1}, "indices": 2,
                              "material": 0}]}],
  "materials": [{"pbrMetallicRoughness": {"baseColorTexture": {"index": 0)" +
         extension + R"(}, "metallicFactor": 0}}],
  "textures": [{"source": 0}], "images": [{"uri": "frame_00000.png"}],
  "buffers": [{"uri": "square.bin", "byteLength": 92}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 48},
                  {"buffer": 0, "byteOffset": 48, "byteLength": 32},
                  {"buffer": 0, "byteOffset": 80, "byteLength": 12}],
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3",
     "min": [-1, -1, 0], "max": [1, 1, 0]},
    {"bufferView": 1, "componentType": 5126, "count": 4, "type": "VEC2"},
    {"bufferView": 2, "componentType": 5123, "count": 6, "type": "SCALAR"}]})";
}

// The same square as Collada, its corners at texture coordinates (0, 0) bottom left to (1, 1)
// top right; `maya` the texture's placement as Maya writes it (offsetU, repeatU, ...), or empty.
std::string ColladaSquare(const std::string& maya) {
  const std::string extra =
      maya.empty() ? "" : R"(<extra><technique profile="MAYA">)" + maya + "</technique></extra>";
  return R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit meter="1"/><up_axis>Y_UP</up_axis></asset>
  <library_images><image id="quarters"><init_from>frame_00000.png</init_from></image></library_images>
  <library_effects><effect id="paint"><profile_COMMON>
    <newparam sid="surface"><surface type="2D"><init_from>quarters</init_from></surface></newparam>
    <newparam sid="sampler"><sampler2D><source>surface</source></sampler2D></newparam>
    <technique sid="common"><lambert><diffuse><texture texture="sampler" texcoord="UVSET0">)" +
         extra + R"(</texture></diffuse></lambert></technique>
  </profile_COMMON></effect></library_effects>
  <library_materials><material id="paint-material"><instance_effect url="#paint"/></material>
  </library_materials>
  <library_geometries><geometry id="square"><mesh>
    <source id="positions"><float_array id="positions-array" count="12">-1 -1 0 1 -1 0 1 1 0 -1 1 0
      </float_array><technique_common><accessor source="#positions-array" count="4" stride="3">
        <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
      </accessor></technique_common></source>
    <source id="uvs"><float_array id="uvs-array" count="8">0 0 1 0 1 1 0 1</float_array>
      <technique_common><accessor source="#uvs-array" count="4" stride="2">
        <param name="S" type="float"/><param name="T" type="float"/>
      </accessor></technique_common></source>
    <vertices id="square-vertices"><input semantic="POSITION" source="#positions"/></vertices>
    <triangles material="paint" count="2">
      <input semantic="VERTEX" source="#square-vertices" offset="0"/>
      <input semantic="TEXCOORD" source="#uvs" offset="0" set="0"/>
      <p>0 1 2 0 2 3</p>
    </triangles>
  </mesh></geometry></library_geometries>
  <library_visual_scenes><visual_scene id="scene"><node id="node">
    <instance_geometry url="#square"><bind_material><technique_common>
      <instance_material symbol="paint" target="#paint-material">
        <bind_vertex_input semantic="UVSET0" input_semantic="TEXCOORD" input_set="0"/>
      </instance_material>
    </technique_common></bind_material></instance_geometry>
  </node></visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";
}

std::string SquareBuffer() {
  const float positions[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
  const float uvs[] = {0, 1, 1, 1, 1, 0, 0, 0};
  const std::uint16_t indices[] = {0, 1, 2, 0, 2, 3};
  std::string bytes(reinterpret_cast<const char*>(positions), sizeof positions);
  bytes.append(reinterpret_cast<const char*>(uvs), sizeof uvs);
  bytes.append(reinterpret_cast<const char*>(indices), sizeof indices);
  return bytes;
}

// 8 x 8 pixels: red top left, green top right, blue bottom left, white bottom right.
std::vector<std::uint8_t> Quarters() {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool right = x >= 4, bottom = y >= 4;
      const std::uint8_t r = bottom == right ? 255 : 0, g = right ? 255 : 0, b = bottom ? 255 : 0;
      rgba.insert(rgba.end(), {r, g, b, 255});
    }
  }
  return rgba;
}

// R, G, B or W for the colour of a pixel, ? for none of them.
char ColourName(const std::uint8_t* p) {
  const int r = p[0], g = p[1], b = p[2];
  if (std::min({r, g, b}) > 60 && std::min({r, g, b}) * 10 > std::max({r, g, b}) * 7) return 'W';
  if (r > 2 * g + 20 && r > 2 * b + 20) return 'R';
  if (g > 2 * r + 20 && g > 2 * b + 20) return 'G';
  if (b > 2 * r + 20 && b > 2 * g + 20) return 'B';
  return '?';
}

class TextureTransform : public TempFolder {
 protected:
  // The colours at the middles of the drawn square of the model file `name` (its texture and
  // glTF's buffer beside it): top left, top right, bottom left, bottom right.
  std::string QuarterColours(const std::string& name, const std::string& model) {
    PngFrameWriter png(folder_.string(), 8, 8);
    EXPECT_TRUE(png.AddFrame(Quarters())) << png.Error();
    Write("square.bin", SquareBuffer());
    const std::string path = Write(name, model);
    Scene scene;
    std::string error, warning;
    EXPECT_TRUE(ModelImport::Load(path, ImportLimits{}, scene, error, &warning)) << error;
    EXPECT_EQ(warning, "");
    EXPECT_EQ(scene.Textures().size(), 1u);

    Renderer renderer(kWidth, kHeight);
    EXPECT_TRUE(renderer.Ok()) << renderer.Error();
    renderer.ShowGrid(false);
    renderer.ShowAxes(false);
    renderer.SetScene(scene);
    Camera camera;
    const float origin[3] = {0, 0, 3}, sight[3] = {0, 0, -1}, up[3] = {0, 1, 0};
    std::memcpy(camera.origin, origin, sizeof origin);
    std::memcpy(camera.sight, sight, sizeof sight);
    std::memcpy(camera.up, up, sizeof up);
    camera.focus = 3;
    const std::vector<std::uint8_t> rgba = renderer.Render(camera);
    if (rgba.size() != static_cast<std::size_t>(kWidth) * kHeight * 4) return "";

    // The square's box: the pixels not of the background, which the corner has.
    int left = kWidth, right = -1, top = kHeight, bottom = -1;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kWidth + x) * 4];
        if (std::memcmp(p, rgba.data(), 3) == 0) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    EXPECT_GT(right - left, kWidth / 2);
    std::string names;
    for (const double fy : {0.25, 0.75}) {
      for (const double fx : {0.25, 0.75}) {
        const int x = left + static_cast<int>((right - left) * fx);
        const int y = top + static_cast<int>((bottom - top) * fy);
        names += ColourName(&rgba[(static_cast<std::size_t>(y) * kWidth + x) * 4]);
      }
    }
    return names;
  }
};

// The transform moves the coordinates: uv' = offset + rotation * (scale * uv), the rotation
// taking (1, 0) towards (cos r, -sin r), and the texture repeats beyond 0 to 1.
const struct {
  const char* name;
  const char* transform;
  const char* colours;  // top left, top right, bottom left, bottom right
} cases[] = {
    {"None", "", "RGBW"},
    {"OffsetU", R"({"offset": [0.5, 0]})", "GRWB"},
    {"OffsetV", R"({"offset": [0, 0.5]})", "BWRG"},
    {"ScaleU", R"({"scale": [0.5, 1]})", "RRBB"},
    {"QuarterTurn", R"({"rotation": 1.5707963})", "BRWG"},
    // Turned before it is moved: moved first, the top left would be red.
    {"QuarterTurnThenOffsetU", R"({"rotation": 1.5707963, "offset": [0.5, 0]})", "WGBR"},
};

class TextureTransformCases : public TextureTransform, public ::testing::WithParamInterface<int> {};

TEST_P(TextureTransformCases, MovesTheTextureAsTheFileSays) {
  const auto& c = cases[GetParam()];
  EXPECT_EQ(QuarterColours("square.gltf", Square(c.transform)), c.colours);
}

INSTANTIATE_TEST_SUITE_P(Transforms, TextureTransformCases,
                         ::testing::Range(0, static_cast<int>(std::size(cases))),
                         [](const auto& info) { return std::string(cases[info.param].name); });

// Collada's texture placement as Maya writes it, which the importer hands over as its own
// transform, moves the texture too.
TEST_F(TextureTransform, ColladaPlacementMovesTheTexture) {
  EXPECT_EQ(QuarterColours("square.dae", ColladaSquare("")), "RGBW");
  EXPECT_EQ(QuarterColours("moved.dae", ColladaSquare("<offsetU>0.5</offsetU>")), "GRWB");
}

}  // namespace

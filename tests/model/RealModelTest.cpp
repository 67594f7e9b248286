// Real models as their authors made them, read through the importer's child process as the
// host reads them, and looked at in pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <glm/geometric.hpp>
#include <sstream>

#include "TempFolder.h"
#include "model/ModelImport.h"
#include "render/Renderer.h"

namespace {

using nuvhost::model::ImportLimits;
using nuvhost::model::ModelImport;
using nuvhost::model::Scene;
using nuvhost::model::UpDirection;
using nuvhost::model::Vertex;
using nuvhost::render::Renderer;

constexpr int kWidth = 240, kHeight = 180;
constexpr float kAspect = static_cast<float>(kWidth) / kHeight;

class RealModel : public TempFolder {
 protected:
  // The model, copied from the test data into the test's folder.
  Scene Load(const std::string& name) {
    const std::string path = PathOf(name);
    std::filesystem::copy_file(std::filesystem::path(NUV_MODEL_TEST_DATA) / name, path);
    Scene scene;
    std::string error;
    EXPECT_TRUE(ModelImport::Load(path, ImportLimits{}, scene, error)) << error;
    return scene;
  }

  // The model alone, from its start camera.
  std::vector<std::uint8_t> Frame(const Scene& scene) {
    Renderer renderer(kWidth, kHeight);
    EXPECT_TRUE(renderer.Ok()) << renderer.Error();
    renderer.ShowGrid(false);
    renderer.ShowAxes(false);
    renderer.SetScene(scene);
    return renderer.Render(scene.StartCamera(kAspect));
  }
};

struct Coverage {
  int pixels = 0;
  double brightness = 0.0;  // mean of (r + g + b) / 3 over the model's pixels
};

// The model's pixels: those not of the background, which the corner has.
Coverage ModelPixels(const std::vector<std::uint8_t>& rgba) {
  Coverage c;
  if (rgba.size() < 4) return c;
  double sum = 0.0;
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    if (rgba[i] == rgba[0] && rgba[i + 1] == rgba[1] && rgba[i + 2] == rgba[2]) continue;
    ++c.pixels;
    sum += (rgba[i] + rgba[i + 1] + rgba[i + 2]) / 3.0;
  }
  c.brightness = c.pixels > 0 ? sum / c.pixels : 0.0;
  return c;
}

struct Extent {
  int width = 0, height = 0;
};

// The size of the box round the model's pixels.
Extent Silhouette(const std::vector<std::uint8_t>& rgba) {
  int left = kWidth, right = -1, top = kHeight, bottom = -1;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 4;
      if (rgba[i] == rgba[0] && rgba[i + 1] == rgba[1] && rgba[i + 2] == rgba[2]) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return right < 0 ? Extent{} : Extent{right - left + 1, bottom - top + 1};
}

// The spider's STL is Y-up, which the format does not say: read as STLs are (Z up) it lies on
// its back, and stands once told its up axis.
TEST_F(RealModel, YUpStlStandsUprightWhenToldItsUpAxis) {
  Scene scene = Load("spider.stl");
  EXPECT_EQ(scene.GetUp(), UpDirection(2, false));
  const Extent lying = Silhouette(Frame(scene));
  EXPECT_GT(lying.width, lying.height);
  scene.SetUp(*UpDirection::Parse("+Y"));
  const Extent standing = Silhouette(Frame(scene));
  EXPECT_GT(standing.height, standing.width * 1.1);
  // Stood on its head it is as upright.
  scene.SetUp(*UpDirection::Parse("-Y"));
  const Extent headDown = Silhouette(Frame(scene));
  EXPECT_GT(headDown.height, headDown.width * 1.1);
}

// A unit cube with its lowest corner at `at` on each axis, as OBJ: at 10^7 floats still hold
// its corners exactly (their step there is 1), but a view of them would not.
std::string CubeAt(double at) {
  std::ostringstream out;
  out.precision(17);
  for (int i = 0; i < 8; ++i)
    out << "v " << at + (i & 1) << ' ' << at + ((i >> 1) & 1) << ' ' << at + ((i >> 2) & 1) << '\n';
  out << "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
  return out.str();
}

// Centred on load, in double: the world the viewer sees is the same wherever the model was.
TEST_F(RealModel, CubeFarFromTheOriginDrawsTheSamePixelsAsAtIt) {
  auto load = [&](double at) {
    const std::string path = Write("cube" + std::to_string(at) + ".obj", CubeAt(at));
    Scene scene;
    std::string error;
    EXPECT_TRUE(ModelImport::Load(path, ImportLimits{}, scene, error)) << error;
    return scene;
  };
  const Scene atOrigin = load(0.0);
  ASSERT_EQ(atOrigin.TriangleCount(), 12u);
  EXPECT_EQ(atOrigin.Centre(), glm::vec3(0.0f));
  Renderer renderer(kWidth, kHeight);
  renderer.SetScene(atOrigin);
  const std::vector<std::uint8_t> expected = renderer.Render(atOrigin.StartCamera(kAspect));
  ASSERT_GT(ModelPixels(expected).pixels, 100);
  for (double at : {1e4, 1e5, 1e7, -1e7}) {
    SCOPED_TRACE(at);
    const Scene far = load(at);
    EXPECT_EQ(far.Min(), atOrigin.Min());
    EXPECT_EQ(far.Max(), atOrigin.Max());
    renderer.SetScene(far);
    EXPECT_TRUE(renderer.Render(far.StartCamera(kAspect)) == expected);
  }
}

// Four coloured points and nothing else: shown as dots in their colours, framed like a mesh.
TEST_F(RealModel, PointCloudShowsItsPoints) {
  const Scene scene = Load("points.ply");
  ASSERT_EQ(scene.Points().size(), 4u);
  EXPECT_EQ(scene.TriangleCount(), 0u);
  const std::vector<std::uint8_t> frame = Frame(scene);
  const Coverage dots = ModelPixels(frame);
  EXPECT_GE(dots.pixels, 4 * 4) << "four dots of 2 x 2 pixels at least";
  EXPECT_LT(dots.pixels, kWidth * kHeight / 20);
  int magenta = 0;  // the second point's colour
  for (std::size_t i = 0; i + 3 < frame.size(); i += 4)
    magenta += frame[i] > 200 && frame[i + 1] < 60 && frame[i + 2] > 200 ? 1 : 0;
  EXPECT_GE(magenta, 4);
}

// The edges of a cube as polylines, and no face.
TEST_F(RealModel, LineSetShowsItsLines) {
  std::string obj;
  for (int i = 0; i < 8; ++i)
    obj += "v " + std::to_string(i & 1) + " " + std::to_string((i >> 1) & 1) + " " +
           std::to_string((i >> 2) & 1) + "\n";
  obj += "l 1 2 4 3 1\nl 5 6 8 7 5\nl 1 5\nl 2 6\nl 3 7\nl 4 8\n";
  const std::string path = Write("edges.obj", obj);
  Scene scene;
  std::string error;
  ASSERT_TRUE(ModelImport::Load(path, ImportLimits{}, scene, error)) << error;
  EXPECT_EQ(scene.LineCount(), 12u);
  const Coverage lines = ModelPixels(Frame(scene));
  // Twelve edges of some tens of pixels each, one or two wide: no filled faces.
  EXPECT_GT(lines.pixels, 12 * 20);
  EXPECT_LT(lines.pixels, kWidth * kHeight / 6);
}

// The logo's blue and green, as the texture has them (the material itself is white).
struct LogoColours {
  int blue = 0, green = 0;
};

LogoColours CountLogoColours(const std::vector<std::uint8_t>& rgba) {
  LogoColours c;
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const int r = rgba[i], g = rgba[i + 1], b = rgba[i + 2];
    c.blue += b > r + 60 && b > g + 20 ? 1 : 0;
    c.green += g > r + 30 && g > b + 30 ? 1 : 0;
  }
  return c;
}

// A box with its texture embedded in the binary glTF, and the same box with the texture in a
// file beside it: drawn in the texture's colours. Without the file, one warning names it and
// the box is drawn in its material's colour.
TEST_F(RealModel, TexturedBoxShowsItsTextureFromTheFileOrEmbedded) {
  const Scene embedded = Load("box_textured.glb");
  ASSERT_EQ(embedded.Textures().size(), 1u);
  const LogoColours fromGlb = CountLogoColours(Frame(embedded));
  EXPECT_GT(fromGlb.blue, 300);
  EXPECT_GT(fromGlb.green, 300);

  const std::filesystem::path data = std::filesystem::path(NUV_MODEL_TEST_DATA) / "box_textured";
  for (const char* file : {"BoxTextured.gltf", "BoxTextured0.bin", "CesiumLogoFlat.png"})
    std::filesystem::copy_file(data / file, PathOf(file));
  const std::string path = PathOf("BoxTextured.gltf");
  Scene external;
  std::string error, warning = "untouched";
  ASSERT_TRUE(ModelImport::Load(path, ImportLimits{}, external, error, &warning)) << error;
  EXPECT_EQ(warning, "");
  ASSERT_EQ(external.Textures().size(), 1u);
  const LogoColours fromFile = CountLogoColours(Frame(external));
  EXPECT_NEAR(fromFile.blue, fromGlb.blue, fromGlb.blue * 0.05);
  EXPECT_NEAR(fromFile.green, fromGlb.green, fromGlb.green * 0.05);

  std::filesystem::remove(PathOf("CesiumLogoFlat.png"));
  Scene plain;
  ASSERT_TRUE(ModelImport::Load(path, ImportLimits{}, plain, error, &warning)) << error;
  EXPECT_EQ(warning, path +
                         ": cannot read the texture CesiumLogoFlat.png (no such file); drawn "
                         "in the material's colour instead");
  EXPECT_TRUE(plain.Textures().empty());
  const LogoColours none = CountLogoColours(Frame(plain));
  EXPECT_EQ(none.blue + none.green, 0);
}

// Its facet normals point inward for most faces: drawn by them, the spider is nearly black.
TEST_F(RealModel, StlWithInwardNormalsIsLitLikeItsObjTwin) {
  Scene stl = Load("spider.stl");
  Scene obj = Load("spider.obj");
  ASSERT_EQ(stl.TriangleCount(), obj.TriangleCount());
  // Both seen the same way up, so that the same faces face the camera.
  stl.SetUpAxis(obj.UpAxis());
  const Coverage fromStl = ModelPixels(Frame(stl)), fromObj = ModelPixels(Frame(obj));
  ASSERT_GT(fromObj.pixels, kWidth * kHeight / 20);
  EXPECT_NEAR(fromStl.pixels, fromObj.pixels, fromObj.pixels * 0.1);
  EXPECT_NEAR(fromStl.brightness, fromObj.brightness, fromObj.brightness * 0.15);
  EXPECT_GT(fromObj.brightness, 100.0) << "a light grey model, lit";
}

// The same triangles without their textures: in their material's colour alone.
Scene WithoutTextures(const Scene& scene) {
  Scene plain;
  plain.SetUp(scene.GetUp());
  std::vector<Vertex> vertices = scene.Vertices();
  for (Vertex& vertex : vertices) vertex.texture = -1;
  std::vector<std::uint32_t> indices = scene.Indices();
  plain.AddMesh(std::move(vertices), std::move(indices));
  return plain;
}

int YellowPixels(const std::vector<std::uint8_t>& rgba) {
  int yellow = 0;
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
    yellow += rgba[i] > 120 && rgba[i + 1] > 90 && rgba[i + 2] * 2 < rgba[i + 1] ? 1 : 0;
  return yellow;
}

// Collada's and FBX's diffuse textures, their materials white: a zipped Collada duck whose
// texture is a PNG in the archive, drawn yellow; an FBX box with its grey grid texture embedded,
// darker than the white box without it.
TEST_F(RealModel, ColladaAndFbxDiffuseTexturesAreDrawn) {
  const Scene duck = Load("duck.zae");
  ASSERT_EQ(duck.Textures().size(), 1u);
  EXPECT_GT(YellowPixels(Frame(duck)), kWidth * kHeight / 10);
  EXPECT_EQ(YellowPixels(Frame(WithoutTextures(duck))), 0);

  const Scene box = Load("box_embedded_texture.fbx");
  ASSERT_EQ(box.Textures().size(), 1u);
  const Coverage textured = ModelPixels(Frame(box)),
                 white = ModelPixels(Frame(WithoutTextures(box)));
  ASSERT_GT(white.pixels, kWidth * kHeight / 10);
  EXPECT_NEAR(textured.pixels, white.pixels, white.pixels * 0.02);
  EXPECT_LT(textured.brightness, white.brightness * 0.75);
}

// A skinned and animated FBX cylinder, its node far from the origin among a lamp's, a camera's
// and its bones' far from it: drawn as its vertices lie in the file, its bind pose (the file's
// bounds of them, times its node's scale of 100, turned about X), and centred on them alone.
TEST_F(RealModel, SkinnedModelIsDrawnInItsBindPoseCentredOnWhatIsDrawn) {
  const Scene scene = Load("huesitos.fbx");
  ASSERT_EQ(scene.TriangleCount(), 120u);
  const glm::vec3 size = scene.Max() - scene.Min();
  EXPECT_NEAR(size.x, 535.8f, 0.5f);
  EXPECT_NEAR(size.y, 543.8f, 0.5f);
  EXPECT_NEAR(size.z, 321.5f, 0.5f);
  EXPECT_LT(glm::length(scene.Centre()), 1e-3f);
  // Framed by the start view like any model.
  EXPECT_GT(ModelPixels(Frame(scene)).pixels, kWidth * kHeight / 20);
}

}  // namespace

// Real models as their authors made them, read through the importer's child process as the
// host reads them, and looked at in pixels.
#include <gtest/gtest.h>

#include <filesystem>

#include "TempFolder.h"
#include "render/ModelImport.h"
#include "render/Renderer.h"

namespace {

using nuvhost::render::ImportLimits;
using nuvhost::render::ModelImport;
using nuvhost::render::Renderer;
using nuvhost::render::Scene;

constexpr int kWidth = 240, kHeight = 180;
constexpr float kAspect = static_cast<float>(kWidth) / kHeight;

class RealModel : public TempFolder {
 protected:
  // The model, copied from the test data into the test's folder.
  Scene Load(const std::string& name) {
    const std::string path = PathOf(name);
    std::filesystem::copy_file(std::filesystem::path(NUV_RENDER_TEST_DATA) / name, path);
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

}  // namespace

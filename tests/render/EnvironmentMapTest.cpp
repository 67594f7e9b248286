// The environment's light as the CPU prefilters it, and the split-sum BRDF table: checked
// against what the integrals must give for environments whose answers are known.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "model/Camera.h"
#include "model/Scene.h"
#include "render/BrdfTable.h"
#include "render/EnvironmentMap.h"
#include "render/Renderer.h"
#include "render/StudioEnvironment.h"

namespace {

using nuvhost::render::BrdfTable;
using nuvhost::render::EnvironmentMap;
using nuvhost::render::StudioEnvironment;

const glm::vec3 kDirections[] = {
    {1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0.6f, 0.8f, 0}, {-0.5f, 0.5f, -0.7f}};

// Under light of the same radiance from everywhere, a white Lambertian surface gives back that
// radiance, and every roughness reflects it as it is.
TEST(EnvironmentMap, UniformLightComesBackAsItIsDiffuseAndSpecular) {
  const EnvironmentMap map =
      EnvironmentMap::Of([](const glm::vec3&) { return glm::vec3(0.5f, 0.25f, 1.0f); });
  for (const glm::vec3& d : kDirections) {
    const glm::vec3 diffuse = map.DiffuseAt(d);
    EXPECT_NEAR(diffuse.r, 0.5f, 0.01f);
    EXPECT_NEAR(diffuse.g, 0.25f, 0.005f);
    EXPECT_NEAR(diffuse.b, 1.0f, 0.02f);
    for (const float roughness : {0.0f, 0.4f, 1.0f}) {
      const glm::vec3 specular = map.SpecularAt(d, roughness);
      EXPECT_NEAR(specular.r, 0.5f, 0.01f) << roughness;
      EXPECT_NEAR(specular.b, 1.0f, 0.02f) << roughness;
    }
  }
}

// Light from the upper half only: a surface facing up takes all of it (the radiance), one facing
// down none, one facing sideways half; a mirror sees it above the horizon and not below, and a
// rough reflection blurs the horizon towards the half.
TEST(EnvironmentMap, LightFromAboveLightsWhatFacesUp) {
  const EnvironmentMap map =
      EnvironmentMap::Of([](const glm::vec3& d) { return glm::vec3(d.y > 0.0f ? 1.0f : 0.0f); });
  EXPECT_NEAR(map.DiffuseAt({0, 1, 0}).r, 1.0f, 0.06f);
  EXPECT_NEAR(map.DiffuseAt({0, -1, 0}).r, 0.0f, 0.06f);
  EXPECT_NEAR(map.DiffuseAt({1, 0, 0}).r, 0.5f, 0.03f);
  EXPECT_NEAR(map.SpecularAt(glm::normalize(glm::vec3(1, 0.3f, 0)), 0.0f).r, 1.0f, 0.01f);
  EXPECT_NEAR(map.SpecularAt(glm::normalize(glm::vec3(1, -0.3f, 0)), 0.0f).r, 0.0f, 0.01f);
  const float blurred = map.SpecularAt(glm::normalize(glm::vec3(1, -0.3f, 0)), 1.0f).r;
  EXPECT_GT(blurred, 0.1f);
  EXPECT_LT(blurred, 0.5f);
}

// The studio: neutral light, its key above, in front and to the left far brighter than its floor.
TEST(EnvironmentMap, StudioIsNeutralWithItsKeyAboveInFrontLeft) {
  const glm::vec3 key = StudioEnvironment::Radiance({-0.55f, 0.75f, 0.65f});
  const glm::vec3 floor = StudioEnvironment::Radiance({0, -1, 0});
  EXPECT_GT(key.r, 10.0f * floor.r);
  for (const glm::vec3 c : {key, floor}) {
    EXPECT_FLOAT_EQ(c.r, c.g);
    EXPECT_FLOAT_EQ(c.g, c.b);
  }
  const EnvironmentMap map = EnvironmentMap::Studio();
  EXPECT_GT(map.DiffuseAt({-0.5f, 0.7f, 0.5f}).r, 2.0f * map.DiffuseAt({0.5f, -0.7f, -0.5f}).r);
}

// The table's scale and bias of F0: a reflectance within 0 and 1 everywhere; a smooth surface
// seen head on reflects F0 itself (scale 1, bias 0); at grazing angles the bias (Fresnel's
// rise towards white) grows.
TEST(BrdfTable, ScalesAndBiasesWithinTheEnergyThereIs) {
  const BrdfTable table;
  for (int r = 0; r < BrdfTable::kSide; ++r) {
    for (int v = 0; v < BrdfTable::kSide; ++v) {
      EXPECT_GE(table.Scale(v, r), 0.0f);
      EXPECT_GE(table.Bias(v, r), 0.0f);
      EXPECT_LE(table.Scale(v, r) + table.Bias(v, r), 1.01f) << v << "," << r;
    }
  }
  const int last = BrdfTable::kSide - 1;
  EXPECT_NEAR(table.Scale(last, 0), 1.0f, 0.03f);
  EXPECT_NEAR(table.Bias(last, 0), 0.0f, 0.01f);
  EXPECT_GT(table.Bias(0, 0), 5.0f * table.Bias(last, 0) + 0.05f);
}

// A Radiance HDR file (written here: 4x2 pixels, flat RGBE, red of radiance 1 everywhere) lights
// a white sphere red: read through stb_image, prefiltered and drawn.
class HdrEnvironment : public TempFolder {
 protected:
  std::string RedHdr() {
    std::string text = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 4\n";
    for (int i = 0; i < 8; ++i) text += std::string("\x80\x00\x00\x81", 4);
    return Write("red.hdr", text);
  }
};

TEST_F(HdrEnvironment, FileLightsTheModelInItsColour) {
  std::string error;
  const std::optional<EnvironmentMap> map = EnvironmentMap::FromFile(RedHdr(), error);
  ASSERT_TRUE(map) << error;
  EXPECT_NEAR(map->DiffuseAt({0, 0, 1}).r, 1.0f, 0.02f);
  EXPECT_NEAR(map->DiffuseAt({0, 0, 1}).g, 0.0f, 0.01f);

  using nuvhost::render::Renderer;
  nuvhost::model::Scene scene;
  scene.AddTriangle({-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {1, 1, 1});
  Renderer renderer(64, 48, 1);
  Renderer::Look look;
  look.lighting = Renderer::Lighting::Environment;
  look.environment = PathOf("red.hdr");
  renderer.SetLook(look);
  renderer.ShowGrid(false);
  renderer.ShowAxes(false);
  renderer.SetScene(scene);
  const std::vector<std::uint8_t> rgba =
      renderer.Render(nuvhost::model::Camera{{0.5f, -0.5f, 4}, {0, 0, -1}, {0, 1, 0}, 4});
  ASSERT_FALSE(rgba.empty()) << renderer.Error();
  const std::size_t middle = (24 * 64 + 32) * 4;
  EXPECT_GT(rgba[middle], 150);
  EXPECT_LT(rgba[middle + 1], 40);
  EXPECT_LT(rgba[middle + 2], 40);
}

// What is no environment the renderer can take is refused in one line naming the file: a damaged
// picture, a FIFO, which would hold the reading, and a file larger than any image taken, which
// would fill the memory (sparse here: it claims its size without taking the disc).
TEST_F(HdrEnvironment, ThatCannotBeTakenIsRefusedInOneLine) {
  std::string error;
  EXPECT_FALSE(EnvironmentMap::FromFile(Write("not.hdr", "#?RADIANCE\nbroken"), error));
  EXPECT_EQ(error.rfind(PathOf("not.hdr") + ": ", 0), 0u) << error;
  ASSERT_EQ(::mkfifo(PathOf("fifo.hdr").c_str(), 0600), 0);
  EXPECT_FALSE(EnvironmentMap::FromFile(PathOf("fifo.hdr"), error));
  EXPECT_EQ(error, PathOf("fifo.hdr") + ": cannot read the environment (is not a regular file)");
  const std::string huge = Write("huge.hdr", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 2\n");
  ASSERT_EQ(::truncate(huge.c_str(), off_t{80} << 20), 0);
  EXPECT_FALSE(EnvironmentMap::FromFile(huge, error));
  EXPECT_EQ(error, huge + ": the environment image is too large (at most 4096x4096 pixels)");
}

}  // namespace

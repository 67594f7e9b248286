#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "FramingCheck.h"
#include "model/BuiltinScene.h"
#include "model/Scene.h"

namespace {

using nuvhost::model::MakeBuiltinScene;
using nuvhost::model::Scene;
using nuvhost::model::UpDirection;
using nuvhost::model::Vertex;

Scene Box(glm::vec3 lo, glm::vec3 hi, int upAxis, bool negative = false) {
  Scene scene;
  scene.SetUp(UpDirection(upAxis, negative));
  const glm::vec3 c(0.5f);
  // Two triangles spanning the diagonal are enough for bounds.
  scene.AddTriangle(lo, glm::vec3(hi.x, lo.y, lo.z), hi, c);
  scene.AddTriangle(lo, hi, glm::vec3(lo.x, hi.y, hi.z), c);
  return scene;
}

TEST(BuiltinScene, IsZUpOnTheGroundAndNotSymmetric) {
  const Scene scene = MakeBuiltinScene();
  EXPECT_EQ(scene.UpAxis(), 2);
  EXPECT_GT(scene.TriangleCount(), 100u);
  EXPECT_FLOAT_EQ(scene.Ground(), 0.0f);
  // Neither the centre nor the extent is symmetric about the origin in X or Y.
  EXPECT_NE(scene.Min().x, -scene.Max().x);
  EXPECT_NE(scene.Min().y, -scene.Max().y);
}

const struct {
  const char* name;
  Scene scene;
  float aspect;
} framingCases[] = {
    {"BuiltinLandscape", MakeBuiltinScene(), 640.0f / 480.0f},
    {"BuiltinPortrait", MakeBuiltinScene(), 480.0f / 800.0f},
    {"ZUpBoxFarFromOrigin", Box({100, 200, 5}, {104, 201, 9}, 2), 1.0f},
    {"YUpTallBox", Box({-1, 0, -1}, {1, 6, 1}, 1), 16.0f / 9.0f},
    {"TinyBox", Box({0, 0, 0}, {1e-3f, 1e-3f, 1e-3f}, 2), 4.0f / 3.0f},
    {"XUpBox", Box({0, -1, -1}, {5, 1, 1}, 0), 4.0f / 3.0f},
    {"MinusXUpBox", Box({0, -1, -1}, {5, 1, 1}, 0, true), 4.0f / 3.0f},
    {"MinusYUpBox", Box({-1, 0, -1}, {1, 6, 1}, 1, true), 4.0f / 3.0f},
    {"MinusZUpBox", Box({100, 200, 5}, {104, 201, 9}, 2, true), 1.0f},
};

class StartCamera : public ::testing::TestWithParam<int> {};

TEST_P(StartCamera, LooksAtTheBoundingSphereWhollyInView) {
  const auto& c = framingCases[GetParam()];
  SCOPED_TRACE(c.name);
  ExpectFramed(c.scene, c.scene.StartCamera(c.aspect), c.aspect);
}

INSTANTIATE_TEST_SUITE_P(Scenes, StartCamera,
                         ::testing::Range(0, static_cast<int>(std::size(framingCases))),
                         [](const auto& info) {
                           return std::string(framingCases[info.param].name);
                         });

// Where the eye of a level start view stands, seen from the centre, by up axis and azimuth: 0
// in front of the model, 90 on its right (+X for a Y or Z up axis), -90 on its left.
TEST(Scene, StartCameraAzimuthTurnsAboutTheUpAxisFromTheFront) {
  const struct {
    int upAxis;
    float azimuth;
    glm::vec3 eye;
  } cases[] = {
      {2, 0.f, {0, -1, 0}}, {2, 90.f, {1, 0, 0}}, {2, -90.f, {-1, 0, 0}}, {2, 180.f, {0, 1, 0}},
      {1, 0.f, {0, 0, 1}},  {1, 90.f, {1, 0, 0}}, {0, 90.f, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.upAxis) + " " + std::to_string(c.azimuth));
    const Scene scene = Box({-1, -2, -3}, {1, 2, 3}, c.upAxis);
    const auto camera = scene.StartCamera(1.0f, 0.0f, 1.0f, Scene::kFieldOfViewDegrees, c.azimuth);
    const glm::vec3 origin(camera.origin[0], camera.origin[1], camera.origin[2]);
    const glm::vec3 towards = glm::normalize(origin - scene.Centre());
    EXPECT_LT(glm::distance(towards, c.eye), 1e-5f);
  }
}

// Up, right and front make a right-handed frame for every up direction, and the ground is the
// model's lowest point seen with up upwards.
TEST(Scene, FramesTheStartViewAndTheGroundOnEachUpDirection) {
  UpDirection up(0, false);
  for (int i = 0; i < 6; ++i, up = up.Next()) {
    SCOPED_TRACE(up.Name());
    Scene scene = Box({1, 2, 3}, {4, 6, 8}, up.Axis(), up.Negative());
    EXPECT_EQ(glm::cross(scene.Front(), scene.Right()), scene.Up());
    EXPECT_EQ(scene.Up()[up.Axis()], up.Sign());
    const float lo[3] = {1, 2, 3}, hi[3] = {4, 6, 8};
    EXPECT_EQ(scene.Ground(), up.Negative() ? hi[up.Axis()] : lo[up.Axis()]);
  }
}

// Released geometry leaves the bounds and the framing the geometry gave, on every up axis.
TEST(Scene, ReleasedGeometryKeepsTheBoundsAndTheFraming) {
  Scene scene = MakeBuiltinScene();
  Vertex point{{40.0f, -3.0f, 2.0f}, {0, 0, 1}, {1, 1, 1}};
  ASSERT_TRUE(scene.AddPoint(point));
  Scene released = scene;
  released.ReleaseGeometry();
  EXPECT_TRUE(released.Empty());
  EXPECT_EQ(released.TriangleCount(), 0u);
  EXPECT_EQ(released.Vertices().capacity(), 0u) << "the memory is kept";
  EXPECT_TRUE(released.Textures().empty());
  EXPECT_EQ(released.Max(), scene.Max());
  EXPECT_EQ(released.Min(), scene.Min());
  EXPECT_EQ(released.Radius(), scene.Radius());
  for (int axis = 0; axis < 3; ++axis) {
    scene.SetUpAxis(axis);
    released.SetUpAxis(axis);
    EXPECT_EQ(released.Ground(), scene.Ground());
    EXPECT_EQ(released.StartCamera(1.5f).origin[2], scene.StartCamera(1.5f).origin[2]);
  }
}

TEST(Scene, DropsTrianglesThatCannotBeDrawnAndMendsNormals) {
  Scene scene;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const glm::vec3 c(1.0f);
  EXPECT_FALSE(scene.AddTriangle({0, 0, 0}, {1, 0, 0}, {nan, 1, 0}, c));
  EXPECT_FALSE(scene.AddTriangle({0, 0, 0}, {inf, 0, 0}, {0, 1, 0}, c));
  EXPECT_FALSE(scene.AddTriangle({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, c)) << "no area";
  // Beyond the farthest a view can frame, a position counts as not finite.
  EXPECT_FALSE(scene.AddTriangle({0, 0, 0}, {2e30f, 0, 0}, {0, 1, 0}, c));
  EXPECT_FALSE(scene.AddPoint({{0, -3e38f, 0}, {0, 0, 1}, {1, 1, 1}}));
  EXPECT_FALSE(
      scene.AddLine({{0, 0, 0}, {0, 0, 1}, {1, 1, 1}}, {{0, 0, 1e31f}, {0, 0, 1}, {1, 1, 1}}));
  EXPECT_TRUE(scene.Empty());
  // A corner with a zero normal and one with a NaN normal take the face's; a good one stays.
  const Vertex a{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}};
  const Vertex b{{1, 0, 0}, {nan, 0, 0}, {1, 0, 0}};
  const Vertex d{{0, 1, 0}, {0, 2, 0}, {1, 0, 0}};
  ASSERT_TRUE(scene.AddTriangle(a, b, d));
  ASSERT_EQ(scene.TriangleCount(), 1u);
  const auto& v = scene.Vertices();
  EXPECT_FLOAT_EQ(v[0].normal[2], 1.0f);
  EXPECT_FLOAT_EQ(v[1].normal[2], 1.0f);
  EXPECT_FLOAT_EQ(v[2].normal[1], 1.0f) << "normalised, not replaced";
  EXPECT_EQ(scene.Max(), glm::vec3(1, 1, 0));
  EXPECT_FLOAT_EQ(scene.Ground(), 0.0f);
}

// A texture whose pixels do not match its size is refused; a triangle takes a texture only
// when all its corners take the same one the scene has, with finite coordinates.
TEST(Scene, TakesTexturesOfTheirSizeAndTrianglesOnlyWhollyTextured) {
  Scene scene;
  nuvhost::model::Texture texture;
  texture.width = 2;
  texture.height = 1;
  texture.rgba.assign(7, 0);
  EXPECT_EQ(scene.AddTexture(texture), -1);
  texture.rgba.assign(8, 0);
  EXPECT_EQ(scene.AddTexture(texture), 0);
  texture.width = 0;
  texture.rgba.clear();
  EXPECT_EQ(scene.AddTexture(texture), -1);
  ASSERT_EQ(scene.Textures().size(), 1u);

  auto triangle = [&](int t0, int t1, float u) {
    Vertex v[3] = {{{0, 0, 0}, {0, 0, 1}, {1, 1, 1}, {u, 0}, t0},
                   {{1, 0, 0}, {0, 0, 1}, {1, 1, 1}, {1, 0}, t1},
                   {{0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {0, 1}, t0}};
    EXPECT_TRUE(scene.AddTriangle(v[0], v[1], v[2]));
    return scene.Vertices().back().texture;
  };
  EXPECT_EQ(triangle(0, 0, 0.5f), 0);
  EXPECT_EQ(triangle(0, -1, 0.5f), -1) << "corners that differ";
  EXPECT_EQ(triangle(1, 1, 0.5f), -1) << "a texture the scene has not";
  EXPECT_EQ(triangle(0, 0, std::numeric_limits<float>::quiet_NaN()), -1);
}

}  // namespace

// Triangles on shared vertices take AddTriangle's checks: one reaching outside the vertices or
// to a corner that is not finite is left out; a normal to mend takes the first kept
// triangle's; a triangle of mixed textures is drawn without, on copies, so that its neighbours
// keep theirs; the bounds are those of the corners drawn.
TEST(Scene, TakesSharedVerticesWithTheChecksOfSingleTriangles) {
  Scene scene;
  nuvhost::model::Texture texture;
  texture.width = texture.height = 1;
  texture.rgba.assign(4, 255);
  ASSERT_EQ(scene.AddTexture(texture), 0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<Vertex> vertices = {
      {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0}, 0},  // to mend
      {{1, 0, 0}, {0, 0, 1}, {1, 1, 1}, {1, 0}, 0},
      {{0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {0, 1}, 0},
      {{0, -1, 0}, {0, 0, 1}, {1, 1, 1}, {0, 0}, -1},     // untextured
      {{nan, 0, 0}, {0, 0, 1}, {1, 1, 1}, {0, 0}, 7, 5},  // a texture and material it lacks
      {{90, 90, 90}, {0, 0, 1}, {1, 1, 1}, {0, 0}, 9},    // no triangle kept takes it
  };
  std::vector<std::uint32_t> indices = {
      0, 1, 2,  // kept, textured
      0, 3, 1,  // mixed textures: kept, untextured, on copies
      0, 1, 9,  // outside the vertices
      0, 4, 1,  // a corner not finite
      0, 5, 5,  // no area
  };
  EXPECT_EQ(scene.AddMesh(std::move(vertices), std::move(indices)), 2u);
  ASSERT_EQ(scene.TriangleCount(), 2u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(scene.Corner(k).texture, 0) << k;
  for (int k = 3; k < 6; ++k) EXPECT_EQ(scene.Corner(k).texture, -1) << k;
  EXPECT_NE(scene.Indices()[3], scene.Indices()[0]) << "a copy, not the shared corner";
  EXPECT_FLOAT_EQ(scene.Corner(0).normal[2], 1.0f) << "the first triangle's face normal";
  EXPECT_FLOAT_EQ(scene.Corner(3).normal[2], 1.0f);
  EXPECT_EQ(scene.Max(), glm::vec3(1, 1, 0));
  EXPECT_EQ(scene.Min(), glm::vec3(0, -1, 0));
  // Every vertex names a texture and a material the scene has, even one no triangle takes (the
  // vertices go to the GL whole), and so do points and line ends.
  EXPECT_TRUE(scene.AddPoint({{0, 0, 0.5f}, {0, 0, 1}, {1, 1, 1}, {0, 0}, 4, 2}));
  EXPECT_TRUE(scene.AddLine({{0, 0, 0.5f}, {0, 0, 1}, {1, 1, 1}, {0, 0}, 4, 2},
                            {{1, 0, 0.5f}, {0, 0, 1}, {1, 1, 1}, {0, 0}, 0, 3}));
  for (const auto* list : {&scene.Vertices(), &scene.Points(), &scene.Lines()}) {
    for (const Vertex& v : *list) {
      EXPECT_LE(v.texture, 0);
      EXPECT_EQ(v.material, -1);
    }
  }
  // A second mesh goes after the first, its indices moved past its vertices.
  const std::size_t before = scene.Vertices().size();
  EXPECT_EQ(scene.AddMesh({{{0, 0, 2}, {0, 0, 1}, {1, 1, 1}},
                           {{1, 0, 2}, {0, 0, 1}, {1, 1, 1}},
                           {{0, 1, 2}, {0, 0, 1}, {1, 1, 1}}},
                          {0, 1, 2}),
            1u);
  EXPECT_EQ(scene.Indices().back(), before + 2);
  EXPECT_EQ(scene.Max().z, 2.0f);
}

// A model's triangles are kept, and framed, at any scale a float holds: the areas are judged in
// double against the model's size, so a float's squares neither overflow (beyond about 4e9)
// nor underflow (below about 6e-12); a triangle with no area is left out at every scale.
class SceneAtScale : public testing::TestWithParam<float> {};

TEST_P(SceneAtScale, KeepsTheTrianglesAndFramesThem) {
  const float s = GetParam();
  const glm::vec3 c(1.0f);
  std::vector<Vertex> vertices;
  for (const glm::vec3 p : {glm::vec3(-s, -s, 0), glm::vec3(s, -s, 0), glm::vec3(s, s, 0),
                            glm::vec3(-s, s, 0), glm::vec3(0)})
    vertices.push_back({{p.x, p.y, p.z}, {0, 0, 0}, {1, 1, 1}});
  std::vector<std::uint32_t> indices = {0, 1, 2, 0, 2, 3, 0, 4, 2};  // the last in a line
  Scene scene;
  ASSERT_EQ(scene.AddMesh(std::move(vertices), std::move(indices)), 2u);
  for (std::size_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(scene.Corner(k).normal[2], 1.0f) << k;
  EXPECT_FLOAT_EQ(scene.Radius(), s * std::sqrt(2.0f));
  ExpectFramed(scene, scene.StartCamera(1.5f), 1.5f);

  Scene single;
  EXPECT_TRUE(single.AddTriangle({-s, -s, 0}, {s, -s, 0}, {s, s, 0}, c));
  EXPECT_FALSE(single.AddTriangle({-s, -s, 0}, {0, 0, 0}, {s, s, 0}, c)) << "no area";
  EXPECT_EQ(single.TriangleCount(), 1u);
  EXPECT_FLOAT_EQ(single.Vertices()[0].normal[2], 1.0f);
}

const char* const kScaleNames[] = {"TenToMinus30", "TenToMinus20", "FivePico",
                                   "Micro",        "One",          "Giga",
                                   "FiveGiga",     "TenTo20",      "NearTheFarthest"};

INSTANTIATE_TEST_SUITE_P(Sizes, SceneAtScale,
                         testing::Values(1e-30f, 1e-20f, 5e-12f, 1e-6f, 1.0f, 1e9f, 5e9f, 1e20f,
                                         5e29f),
                         [](const testing::TestParamInfo<float>& info) {
                           return std::string(kScaleNames[info.index]);
                         });

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <tuple>

#include "ScaledGlobe.h"
#include "TempFolder.h"
#include "model/BuiltinScene.h"
#include "model/ModelLoader.h"
#include "render/AxisGizmo.h"
#include "render/Renderer.h"

namespace {

using nuvhost::model::Camera;
using nuvhost::model::MakeBuiltinScene;
using nuvhost::model::Scene;
using nuvhost::model::Texture;
using nuvhost::model::UpDirection;
using nuvhost::model::Vertex;
using nuvhost::render::Renderer;

constexpr int kWidth = 320, kHeight = 240;
constexpr float kAspect = static_cast<float>(kWidth) / kHeight;

struct Pixel {
  int r, g, b;
};

Pixel At(const std::vector<std::uint8_t>& rgba, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

template <typename Predicate>
int Count(const std::vector<std::uint8_t>& rgba, Predicate predicate) {
  int n = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) n += predicate(At(rgba, x, y)) ? 1 : 0;
  }
  return n;
}

// The camera turned by angle about the vertical line through the point it looks at.
Camera TurnedAboutZ(Camera camera, float angle) {
  const float tx = camera.origin[0] + camera.sight[0] * camera.focus;
  const float ty = camera.origin[1] + camera.sight[1] * camera.focus;
  auto turn = [&](float& x, float& y, float cx, float cy) {
    const float dx = x - cx, dy = y - cy;
    x = cx + dx * std::cos(angle) - dy * std::sin(angle);
    y = cy + dx * std::sin(angle) + dy * std::cos(angle);
  };
  turn(camera.origin[0], camera.origin[1], tx, ty);
  turn(camera.sight[0], camera.sight[1], 0, 0);
  turn(camera.up[0], camera.up[1], 0, 0);
  return camera;
}

class BuiltinSceneFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(renderer_.Ok()) << renderer_.Error();
    renderer_.SetScene(scene_);
    ASSERT_TRUE(renderer_.Ok()) << renderer_.Error();
  }
  Scene scene_ = MakeBuiltinScene();
  Renderer renderer_{kWidth, kHeight};
};

// Pixels of rows [from, to) unlike `than`.
int Unlike(const std::vector<std::uint8_t>& rgba, int from, int to, Pixel than) {
  int n = 0;
  for (int y = from; y < to; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Pixel p = At(rgba, x, y);
      n += p.r != than.r || p.g != than.g || p.b != than.b ? 1 : 0;
    }
  }
  return n;
}

TEST_F(BuiltinSceneFrames, ShowTheLitObjectOnTheGroundWithTheAxes) {
  const std::vector<std::uint8_t> frame = renderer_.Render(scene_.StartCamera(kAspect));
  ASSERT_EQ(frame.size(), static_cast<std::size_t>(kWidth) * kHeight * 4);
  std::set<int> colours;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Pixel p = At(frame, x, y);
      colours.insert(p.r << 16 | p.g << 8 | p.b);
    }
  }
  EXPECT_GT(colours.size(), 200u) << "shading gives many colours";
  const Pixel background = At(frame, 0, 0);
  // The grid's lines cross the bottom of a view from above; the sky is clear.
  EXPECT_GT(Unlike(frame, kHeight - 20, kHeight, background), 100);
  EXPECT_EQ(Unlike(frame, 0, 4, background), 0);
  // The red roof, the green tree, the yellow ball: object pixels in quantity.
  EXPECT_GT(Count(frame, [](Pixel p) { return p.r > 120 && p.g < 90 && p.b < 80; }), 500);
  EXPECT_GT(Count(frame, [](Pixel p) { return p.g > 90 && p.r < 80 && p.b < 90; }), 300);
  EXPECT_GT(Count(frame, [](Pixel p) { return p.r > 150 && p.g > 120 && p.b < 60; }), 100);
  // The gizmo's axis colours, brighter than anything lit in the scene: Z blue, X red.
  EXPECT_GT(Count(frame, [](Pixel p) { return p.b > 235 && p.r < 100; }), 40);
  EXPECT_GT(Count(frame, [](Pixel p) { return p.r > 215 && p.g < 80 && p.b < 80; }), 40);
  // Lit: faces of the house turned differently to the light differ in shade, so the walls
  // (cream) come in more than one brightness.
  std::set<int> wallShades;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Pixel p = At(frame, x, y);
      if (p.r > 60 && p.r > p.b + 25 && p.g > p.b + 15 && p.r - p.g < 30)
        wallShades.insert(p.r / 16);
    }
  }
  EXPECT_GE(wallShades.size(), 2u);
}

TEST_F(BuiltinSceneFrames, AreTheSameForTheSameCameraAndChangeWithIt) {
  const Camera start = scene_.StartCamera(kAspect);
  const std::vector<std::uint8_t> first = renderer_.Render(start);
  const std::vector<std::uint8_t> again = renderer_.Render(start);
  EXPECT_EQ(first, again);
  Renderer other(kWidth, kHeight);
  other.SetScene(scene_);
  EXPECT_EQ(other.Render(start), first) << "a second renderer draws the same picture";

  const std::vector<std::uint8_t> turned = renderer_.Render(TurnedAboutZ(start, 1.2f));
  ASSERT_EQ(turned.size(), first.size());
  int changed = 0;
  for (std::size_t i = 0; i < first.size(); i += 4) changed += first[i] != turned[i] ? 1 : 0;
  EXPECT_GT(changed, kWidth * kHeight / 10);
}

TEST_F(BuiltinSceneFrames, AcceptAnUpAlongTheSight) {
  Camera camera = scene_.StartCamera(kAspect);
  for (int i = 0; i < 3; ++i) camera.up[i] = camera.sight[i] * 2.0f;
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(kWidth) * kHeight * 4);
  std::string error;
  EXPECT_TRUE(renderer_.Render(camera, frame, error)) << error;
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

const struct {
  const char* name;
  Camera camera;
  std::size_t bufferSize;
  const char* error;
} refusedCases[] = {
    {"ShortBuffer", Camera{}, kWidth* kHeight * 4 - 1, "bytes"},
    {"NaNOrigin", Camera{{kNaN, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1}, kWidth* kHeight * 4, "finite"},
    {"InfiniteFocus", Camera{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, kInf}, kWidth* kHeight * 4, "finite"},
    {"ZeroSight", Camera{{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, 1}, kWidth* kHeight * 4, "sight"},
};

class RefusedFrame : public BuiltinSceneFrames, public ::testing::WithParamInterface<int> {};

TEST_P(RefusedFrame, SaysWhy) {
  const auto& c = refusedCases[GetParam()];
  std::vector<std::uint8_t> frame(c.bufferSize, 7);
  std::string error;
  EXPECT_FALSE(renderer_.Render(c.camera, frame, error));
  EXPECT_NE(error.find(c.error), std::string::npos) << error;
  EXPECT_TRUE(renderer_.Ok()) << "one bad frame does not break the renderer";
}

INSTANTIATE_TEST_SUITE_P(Cameras, RefusedFrame,
                         ::testing::Range(0, static_cast<int>(std::size(refusedCases))),
                         [](const auto& info) {
                           return std::string(refusedCases[info.param].name);
                         });

// Three flat coloured triangles around the target of a camera on -Y looking along +Y with Z
// up: red above, blue below, green to the right (+X). Catches a picture upside down or mirrored.
// All far from the origin, so that the world axes stay out of the view.
TEST(Renderer, PutsUpAtTheTopAndRightOnTheRight) {
  const glm::vec3 o(10, 0, 10);
  Scene scene;
  scene.AddTriangle(o + glm::vec3(-0.2f, 0, 0.5f), o + glm::vec3(0.2f, 0, 0.5f),
                    o + glm::vec3(0, 0, 0.9f), {1, 0, 0});
  scene.AddTriangle(o + glm::vec3(-0.2f, 0, -0.9f), o + glm::vec3(0.2f, 0, -0.9f),
                    o + glm::vec3(0, 0, -0.5f), {0, 0, 1});
  scene.AddTriangle(o + glm::vec3(0.5f, 0, -0.2f), o + glm::vec3(0.9f, 0, -0.2f),
                    o + glm::vec3(0.7f, 0, 0.4f), {0, 1, 0});
  Renderer renderer(kWidth, kHeight, 1);
  ASSERT_TRUE(renderer.Ok()) << renderer.Error();
  renderer.SetScene(scene);
  const Camera camera{{o.x, -5, o.z}, {0, 1, 0}, {0, 0, 1}, 5};
  const std::vector<std::uint8_t> frame = renderer.Render(camera);
  ASSERT_FALSE(frame.empty());
  auto centroid = [&](auto predicate, float& cx, float& cy) {
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (predicate(At(frame, x, y))) {
          sx += x;
          sy += y;
          ++n;
        }
      }
    }
    ASSERT_GT(n, 20);
    cx = static_cast<float>(sx / n);
    cy = static_cast<float>(sy / n);
  };
  float rx, ry, bx, by, gx, gy;
  centroid([](Pixel p) { return p.r > 100 && p.g < 60 && p.b < 60; }, rx, ry);
  centroid([](Pixel p) { return p.b > 100 && p.r < 60 && p.g < 60; }, bx, by);
  centroid([](Pixel p) { return p.g > 100 && p.r < 60 && p.b < 60; }, gx, gy);
  EXPECT_LT(ry, kHeight / 2.0f);
  EXPECT_GT(by, kHeight / 2.0f);
  EXPECT_GT(gx, kWidth / 2.0f + 20);
  EXPECT_NEAR(rx, kWidth / 2.0f, 3.0f);
  EXPECT_NEAR(gy, kHeight / 2.0f, 3.0f);
}

// A wall standing across the Y axis, seen head-on from in front and from behind: with the
// lights on the camera both views shade it alike; with the lights in the scene they do not.
TEST(Renderer, LightsGoWithTheCameraOrStayInTheScene) {
  Scene scene;
  const glm::vec3 grey(0.8f, 0.8f, 0.8f);
  scene.AddTriangle({-1, 0, 0}, {1, 0, 0}, {1, 0, 2}, grey);
  scene.AddTriangle({-1, 0, 0}, {1, 0, 2}, {-1, 0, 2}, grey);
  const auto centre = [&](Renderer::Lights lights, float side) {
    Renderer renderer(kWidth, kHeight, 1);
    Renderer::Look look;
    look.lights = lights;
    renderer.SetLook(look);
    renderer.SetScene(scene);
    Camera camera;
    camera.origin[0] = 0, camera.origin[1] = -4.f * side, camera.origin[2] = 1;
    camera.sight[0] = 0, camera.sight[1] = side, camera.sight[2] = 0;
    camera.focus = 4;
    const std::vector<std::uint8_t> rgba = renderer.Render(camera);
    EXPECT_FALSE(rgba.empty()) << renderer.Error();
    return rgba.empty() ? Pixel{} : At(rgba, kWidth / 2, kHeight / 2);
  };
  const Pixel front = centre(Renderer::Lights::WithCamera, 1.f);
  const Pixel back = centre(Renderer::Lights::WithCamera, -1.f);
  EXPECT_NEAR(front.r, back.r, 1);
  EXPECT_GT(front.r, 60) << "lit";
  const Pixel sceneFront = centre(Renderer::Lights::InScene, 1.f);
  const Pixel sceneBack = centre(Renderer::Lights::InScene, -1.f);
  EXPECT_GT(std::abs(sceneFront.r - sceneBack.r), 8);
}

TEST(Renderer, ClearsToTheBackgroundOfItsLook) {
  Renderer renderer(kWidth, kHeight, 1);
  Renderer::Look look;
  look.background[0] = 1.f, look.background[1] = 0.f, look.background[2] = 0.f;
  look.background[3] = 0.f;
  renderer.SetLook(look);
  renderer.SetScene(MakeBuiltinScene());
  const std::vector<std::uint8_t> rgba = renderer.Render(MakeBuiltinScene().StartCamera(kAspect));
  ASSERT_FALSE(rgba.empty()) << renderer.Error();
  // The top corners show the sky above the ground.
  for (const std::size_t corner : {std::size_t{0}, std::size_t{kWidth - 1}}) {
    EXPECT_EQ(rgba[corner * 4], 255);
    EXPECT_EQ(rgba[corner * 4 + 1], 0);
    EXPECT_EQ(rgba[corner * 4 + 3], 0) << "transparent";
  }
  // The object in the middle is opaque.
  const std::size_t middle = (static_cast<std::size_t>(kHeight / 2) * kWidth + kWidth / 2) * 4;
  EXPECT_EQ(rgba[middle + 3], 255);
}

// What the grid and the axes add, each alone: left out, the grid's lines go, and the gizmo's
// pure colours with it, which all lie in its corner, away from the model.
TEST_F(BuiltinSceneFrames, LeaveOutTheGridAndTheAxesWhenAsked) {
  const Camera start = scene_.StartCamera(kAspect);
  // Lit from the eye: the axes' tips then show their pure colours.
  Renderer::Look look = renderer_.GetLook();
  look.lights = Renderer::Lights::WithCamera;
  renderer_.SetLook(look);
  auto frame = [&](bool grid, bool axes) {
    renderer_.ShowGrid(grid);
    renderer_.ShowAxes(axes);
    return renderer_.Render(start);
  };
  const std::vector<std::uint8_t> all = frame(true, true), bare = frame(false, false);
  const std::vector<std::uint8_t> gridOnly = frame(true, false), axesOnly = frame(false, true);
  const Pixel background = At(all, 0, 0);
  EXPECT_GT(Unlike(all, kHeight - 20, kHeight, background), 100) << "the grid";
  EXPECT_EQ(Unlike(bare, kHeight - 20, kHeight, background), 0);
  EXPECT_EQ(Unlike(gridOnly, kHeight - 20, kHeight, background),
            Unlike(all, kHeight - 20, kHeight, background));
  const nuvhost::render::AxisGizmo::Square square =
      nuvhost::render::AxisGizmo::Placed(kWidth, kHeight);
  int axisPixels = 0, otherChanges = 0, outside = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Pixel a = At(axesOnly, x, y), b = At(bare, x, y);
      if (a.r == b.r && a.g == b.g && a.b == b.b) continue;
      // The square counts from the bottom left, the frame's rows from the top.
      const float up = static_cast<float>(kHeight - 1 - y), across = static_cast<float>(x);
      outside += across < square.x - 1 || across > square.x + square.side + 1 ||
                         up < square.y - 1 || up > square.y + square.side + 1
                     ? 1
                     : 0;
      const bool axisColour = (a.b > 200 && a.r < 110) || (a.r > 180 && a.g < 110 && a.b < 110) ||
                              (a.g > 170 && a.r < 110 && a.b < 110);
      ++(axisColour ? axisPixels : otherChanges);
    }
  }
  EXPECT_GT(axisPixels, 80);
  // Edges of the shapes blend with what is behind them.
  EXPECT_LT(otherChanges, axisPixels);
  EXPECT_EQ(outside, 0) << "the gizmo is in the top right corner only";
  EXPECT_GT(square.x, kWidth / 2.0f);
  EXPECT_GT(square.y, kHeight / 2.0f);
}

// The ground lies under the model seen with its up axis upwards, for each of the six: the
// ground fills the bottom of the start view and the top corners stay clear.
TEST(Renderer, PutsTheGroundUnderTheModelForEachUpDirection) {
  nuvhost::model::UpDirection up(0, false);
  for (int i = 0; i < 6; ++i, up = up.Next()) {
    SCOPED_TRACE(up.Name());
    Scene scene;
    scene.SetUp(up);
    // A cube from (3, 4, 5) to (5, 6, 7), two triangles a side.
    for (int axis = 0; axis < 3; ++axis) {
      for (float side : {0.0f, 2.0f}) {
        glm::vec3 a(3, 4, 5), u(0.0f), v(0.0f);
        a[axis] += side;
        u[(axis + 1) % 3] = 2.0f;
        v[(axis + 2) % 3] = 2.0f;
        scene.AddTriangle(a, a + u, a + u + v, glm::vec3(0.8f));
        scene.AddTriangle(a, a + u + v, a + v, glm::vec3(0.8f));
      }
    }
    Renderer renderer(kWidth, kHeight, 1);
    // Lit from the eye, so that a face seen from any side shows.
    Renderer::Look look;
    look.lights = Renderer::Lights::WithCamera;
    renderer.SetLook(look);
    renderer.ShowAxes(false);
    renderer.SetScene(scene);
    const std::vector<std::uint8_t> frame = renderer.Render(scene.StartCamera(kAspect));
    ASSERT_FALSE(frame.empty());
    const Pixel corner = At(frame, 0, 0);
    EXPECT_EQ(Unlike(frame, 0, 4, corner), 0) << "the grid above";
    EXPECT_GT(Unlike(frame, kHeight - 20, kHeight, corner), 100) << "no grid below";
    EXPECT_GT(At(frame, kWidth / 2, kHeight / 2).r, 120) << "the model is hidden";
  }
}

// Turning the up axis of a scene whose geometry the GL already holds draws what setting the
// whole scene with that axis draws, for every axis: the grid, the axes and the lights follow it
// and the model stays.
TEST(Renderer, NewUpAxisWithoutTheGeometryDrawsAsTheWholeScene) {
  const Scene whole = MakeBuiltinScene();
  Renderer kept(kWidth, kHeight, 1);
  ASSERT_TRUE(kept.Ok()) << kept.Error();
  kept.SetScene(whole);
  Scene released = whole;
  released.ReleaseGeometry();
  ASSERT_TRUE(released.Empty());
  UpDirection up = whole.GetUp();
  for (int i = 0; i < 6; ++i) {
    up = up.Next();
    SCOPED_TRACE(up.Name());
    released.SetUp(up);
    kept.SetUp(released);
    Scene turned = whole;
    turned.SetUp(up);
    Renderer fresh(kWidth, kHeight, 1);
    fresh.SetScene(turned);
    const Camera camera = turned.StartCamera(kAspect);
    EXPECT_EQ(released.StartCamera(kAspect).origin[0], camera.origin[0]);
    const std::vector<std::uint8_t> frame = kept.Render(camera);
    ASSERT_FALSE(frame.empty()) << kept.Error();
    EXPECT_TRUE(frame == fresh.Render(camera)) << "the view differs";
  }
}

TEST(Renderer, RefusesASizeItCannotDraw) {
  const Renderer renderer(0, 480);
  EXPECT_FALSE(renderer.Ok());
  EXPECT_NE(renderer.Error().find("0x480"), std::string::npos) << renderer.Error();
}

// A square under a texture of 256 x 256 pixels, seen face on from so far that each pixel on the
// screen covers some hundreds of the texture's: the mean brightness of the square.
double FarSquareBrightness(const Texture& texture) {
  Scene scene;
  const int index = scene.AddTexture(texture);
  auto corner = [index](float x, float y) {
    Vertex v{{x, y, 0}, {0, 0, 1}, {1, 1, 1}, {(x + 1) / 2, (y + 1) / 2}, index};
    return v;
  };
  scene.AddTriangle(corner(-1, -1), corner(1, -1), corner(1, 1));
  scene.AddTriangle(corner(-1, -1), corner(1, 1), corner(-1, 1));
  Renderer renderer(kWidth, kHeight);
  renderer.ShowGrid(false);
  renderer.ShowAxes(false);
  renderer.SetScene(scene);
  const Camera camera{{0, 0, 60}, {0, 0, -1}, {0, 1, 0}, 60};
  const std::vector<std::uint8_t> rgba = renderer.Render(camera);
  if (rgba.empty()) return 0.0;
  const Pixel background = At(rgba, 0, 0);
  double sum = 0.0;
  int pixels = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Pixel p = At(rgba, x, y);
      if (p.r == background.r && p.g == background.g && p.b == background.b) continue;
      sum += (p.r + p.g + p.b) / 3.0;
      ++pixels;
    }
  }
  EXPECT_GT(pixels, 20);
  return pixels > 0 ? sum / pixels : 0.0;
}

Texture Pattern(std::uint8_t (*grey)(int x, int y)) {
  Texture texture;
  texture.width = texture.height = 256;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const std::uint8_t g = grey(x, y);
      texture.rgba.insert(texture.rgba.end(), {g, g, g, 255});
    }
  }
  return texture;
}

// A checker of black and white pixels looks from afar like the grey of half their light, sRGB
// code 188, not like code 128, which averaging the codes would give.
TEST(Renderer, FineTextureSeenFromAfarKeepsItsBrightness) {
  const double checker = FarSquareBrightness(
      Pattern([](int x, int y) -> std::uint8_t { return (x + y) % 2 ? 255 : 0; }));
  const double grey = FarSquareBrightness(Pattern([](int, int) -> std::uint8_t { return 188; }));
  ASSERT_GT(grey, 60.0);
  EXPECT_NEAR(checker, grey, grey * 0.05);
}

// Linear light: a square (or a triangle) in the plane z = 0 seen face on from +Z without the
// grid and the axes, drawn in the look's shading; its frame.
std::vector<std::uint8_t> FaceOn(const Scene& scene, Renderer::Shading shading,
                                 Renderer::Lights lights = Renderer::Lights::WithCamera) {
  Renderer renderer(kWidth, kHeight, 1);
  Renderer::Look look;
  look.shading = shading;
  look.lights = lights;
  renderer.SetLook(look);
  renderer.ShowGrid(false);
  renderer.ShowAxes(false);
  renderer.SetScene(scene);
  std::vector<std::uint8_t> rgba = renderer.Render(Camera{{0, 0, 4}, {0, 0, -1}, {0, 1, 0}, 4});
  EXPECT_FALSE(rgba.empty()) << renderer.Error();
  return rgba;
}

Scene Square(glm::vec3 colour, int texture = -1, const Texture* image = nullptr) {
  Scene scene;
  if (image != nullptr) texture = scene.AddTexture(*image);
  auto corner = [&](float x, float y) {
    return Vertex{
        {x, y, 0}, {0, 0, 1}, {colour.r, colour.g, colour.b}, {(x + 1) / 2, (y + 1) / 2}, texture};
  };
  scene.AddTriangle(corner(-1, -1), corner(1, -1), corner(1, 1));
  scene.AddTriangle(corner(-1, -1), corner(1, 1), corner(-1, 1));
  return scene;
}

Texture Image(int width, std::initializer_list<std::uint8_t> greys) {
  Texture texture;
  texture.width = width;
  texture.height = static_cast<int>(greys.size()) / width;
  for (const std::uint8_t g : greys) texture.rgba.insert(texture.rgba.end(), {g, g, g, 255});
  return texture;
}

// Unlit, a texture reads back as stored, and the GL blends its texels in linear light: halfway
// between a black and a white texel is code 188, not the 128 of blending the codes.
TEST(LinearLight, TexturesAreSampledAsSrgbAndBlendedInLinearLight) {
  const struct {
    const char* name;
    Texture image;
    int expected;
  } cases[] = {
      {"HalfGrey", Image(1, {128}), 128},
      {"BlackBesideWhite", Image(2, {0, 255}), 188},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> rgba =
        FaceOn(Square({1, 1, 1}, -1, &c.image), Renderer::Shading::Unlit);
    if (rgba.empty()) continue;
    const Pixel p = At(rgba, kWidth / 2, kHeight / 2);
    EXPECT_NEAR(p.r, c.expected, 2);
    EXPECT_NEAR(p.g, c.expected, 2);
    EXPECT_NEAR(p.b, c.expected, 2);
  }
}

// A triangle's corner colours keep their colours at the corners, and blend in linear light
// between them: at the middle each channel is a third of the light, code 156 (85 if the codes
// were blended).
TEST(LinearLight, VertexColoursKeepTheirColoursAndBlendInLinearLight) {
  Scene scene;
  auto corner = [](float x, float y, glm::vec3 c) {
    return Vertex{{x, y, 0}, {0, 0, 1}, {c.r, c.g, c.b}};
  };
  scene.AddTriangle(corner(0, 1, {1, 0, 0}), corner(-0.866f, -0.5f, {0, 1, 0}),
                    corner(0.866f, -0.5f, {0, 0, 1}));
  const std::vector<std::uint8_t> rgba = FaceOn(scene, Renderer::Shading::Unlit);
  ASSERT_FALSE(rgba.empty());
  const Pixel middle = At(rgba, kWidth / 2, kHeight / 2);
  for (const int channel : {middle.r, middle.g, middle.b}) EXPECT_NEAR(channel, 156, 3);
  // The purest pixel of each colour.
  Pixel purest[3] = {};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Pixel p = At(rgba, x, y);
      if (p.r - p.g - p.b > purest[0].r - purest[0].g - purest[0].b) purest[0] = p;
      if (p.g - p.r - p.b > purest[1].g - purest[1].r - purest[1].b) purest[1] = p;
      if (p.b - p.r - p.g > purest[2].b - purest[2].r - purest[2].g) purest[2] = p;
    }
  }
  EXPECT_GE(purest[0].r, 240);
  EXPECT_GE(purest[1].g, 240);
  EXPECT_GE(purest[2].b, 240);
  for (const Pixel& p : purest) EXPECT_LE(std::min({p.r, p.g, p.b}), 70);
}

// Lit face on by both lights of the camera, which give a white surface more than full light:
// the tone mapper brings it below the top without clipping a channel, and white stays white; a
// pure red stays red (no channel of it moves apart from the others).
TEST(LinearLight, ToneMappingKeepsBrightWhiteUnclippedAndHuesAsTheyAre) {
  const std::vector<std::uint8_t> white = FaceOn(Square({1, 1, 1}), Renderer::Shading::Lit);
  const std::vector<std::uint8_t> red = FaceOn(Square({1, 0, 0}), Renderer::Shading::Lit);
  ASSERT_FALSE(white.empty() || red.empty());
  const Pixel w = At(white, kWidth / 2, kHeight / 2);
  EXPECT_GT(w.r, 220);
  EXPECT_LT(w.r, 255) << "compressed, not clipped";
  EXPECT_NEAR(w.g, w.r, 2);
  EXPECT_NEAR(w.b, w.r, 2);
  const Pixel r = At(red, kWidth / 2, kHeight / 2);
  EXPECT_GT(r.r, 200);
  // The highlight's white and the compression's move towards white, both slight.
  EXPECT_LT(std::max(r.g, r.b), r.r / 3);
  EXPECT_NEAR(r.g, r.b, 2);
}

// A smooth sphere of small triangles looks the same lit at its corners as lit at each pixel:
// the two ways share their lights and tone mapping.
TEST(LinearLight, CornerAndPixelLightAgreeOnAFineSphere) {
  Scene sphere;
  constexpr int kRings = 60, kSegments = 120;
  auto corner = [](int ring, int segment) {
    const float theta = 3.14159265f * static_cast<float>(ring) / kRings;
    const float phi = 6.28318531f * static_cast<float>(segment) / kSegments;
    const glm::vec3 n(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                      std::cos(theta));
    return Vertex{{n.x, n.y, n.z}, {n.x, n.y, n.z}, {0.8f, 0.5f, 0.3f}};
  };
  for (int r = 0; r < kRings; ++r) {
    for (int g = 0; g < kSegments; ++g) {
      sphere.AddTriangle(corner(r, g), corner(r + 1, g), corner(r + 1, g + 1));
      sphere.AddTriangle(corner(r, g), corner(r + 1, g + 1), corner(r, g + 1));
    }
  }
  for (const Renderer::Lights lights : {Renderer::Lights::WithCamera, Renderer::Lights::InScene}) {
    const std::vector<std::uint8_t> corners = FaceOn(sphere, Renderer::Shading::Lit, lights);
    const std::vector<std::uint8_t> pixels = FaceOn(sphere, Renderer::Shading::LitPerPixel, lights);
    ASSERT_EQ(corners.size(), pixels.size());
    int lit = 0, apart = 0;
    for (std::size_t i = 0; i < corners.size(); i += 4) {
      if (pixels[i] > 40) ++lit;
      for (int c = 0; c < 3; ++c) {
        if (std::abs(corners[i + c] - pixels[i + c]) > 6) {
          ++apart;
          break;
        }
      }
    }
    EXPECT_GT(lit, kWidth * kHeight / 10) << "the sphere is in view and lit";
    EXPECT_LT(apart, lit / 100);
  }
}

// A sheet of small triangles seen face on, in three runs (no texture, one texture, another)
// that interleave across the sheet, with a second layer over part of it in the same plane, which
// wins the depth ties only where it is drawn after the first: the frame tells whether every
// triangle was drawn, once, in order, with its own texture.
Scene LayeredSheet() {
  Scene scene;
  Texture stripes;
  stripes.width = stripes.height = 4;
  for (int i = 0; i < 16; ++i) {
    const std::uint8_t on = (i % 4) % 2 ? 255 : 40;
    stripes.rgba.insert(stripes.rgba.end(), {on, 90, 40, 255});
  }
  Texture checks = stripes;
  for (int i = 0; i < 16; ++i) checks.rgba[i * 4 + 2] = ((i % 4) + i / 4) % 2 ? 250 : 30;
  const int textures[3] = {-1, scene.AddTexture(stripes), scene.AddTexture(checks)};
  constexpr int kColumns = 24, kRows = 18;
  for (int layer = 0; layer < 2; ++layer) {
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        if (layer == 1 && (row + column) % 5 != 0) continue;
        const float x0 = -1.2f + 2.4f * static_cast<float>(column) / kColumns;
        const float y0 = -0.9f + 1.8f * static_cast<float>(row) / kRows;
        const float x1 = x0 + 2.4f / kColumns, y1 = y0 + 1.8f / kRows;
        const int texture = textures[(row * 7 + column + layer) % 3];
        const float shade = layer == 0 ? 0.9f : 0.3f;
        auto corner = [&](float x, float y) {
          return Vertex{{x, y, 0},
                        {0, 0, 1},
                        {shade, 0.5f + 0.4f * x / 1.2f, 0.5f + 0.4f * y},
                        {x * 2.0f, y * 2.0f},
                        texture};
        };
        scene.AddTriangle(corner(x0, y0), corner(x1, y0), corner(x1, y1));
        scene.AddTriangle(corner(x0, y0), corner(x1, y1), corner(x0, y1));
      }
    }
  }
  return scene;
}

const struct {
  const char* name;
  std::size_t chunkIndices;
  int samples;
} kChunkCases[] = {
    {"OneTriangleEach", 3, 4},
    {"PartOfATriangleRoundedDown", 10, 4},
    {"ChunksAcrossTheTextureRuns", 3 * 97, 4},
    {"WithoutMultisampling", 3 * 40, 1},
};

class ChunkedModel : public ::testing::TestWithParam<int> {};

TEST_P(ChunkedModel, DrawsTheSamePixelsAsOneDraw) {
  const auto& data = kChunkCases[GetParam()];
  const Scene scene = LayeredSheet();
  const Camera camera{{0, 0, 3}, {0, 0, -1}, {0, 1, 0}, 3};
  auto frame = [&](std::size_t chunkIndices) {
    Renderer renderer(kWidth, kHeight, data.samples);
    EXPECT_TRUE(renderer.Ok()) << renderer.Error();
    EXPECT_TRUE(renderer.PacesDraws()) << "the off-screen GL is drawn in chunks";
    renderer.ShowGrid(false);
    renderer.ShowAxes(false);
    renderer.SetChunkIndices(chunkIndices);
    renderer.SetScene(scene);
    std::vector<std::uint8_t> rgba = renderer.Render(camera);
    EXPECT_FALSE(rgba.empty()) << renderer.Error();
    return rgba;
  };
  const std::vector<std::uint8_t> whole = frame(scene.Vertices().size());
  ASSERT_FALSE(whole.empty());
  const Pixel background = At(whole, 0, 0);
  EXPECT_GT(Count(whole,
                  [&](Pixel p) {
                    return p.r != background.r || p.g != background.g || p.b != background.b;
                  }),
            kWidth * kHeight / 2)
      << "the sheet fills most of the frame";
  const std::vector<std::uint8_t> chunked = frame(data.chunkIndices);
  ASSERT_EQ(chunked.size(), whole.size());
  int differing = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Pixel a = At(whole, x, y), b = At(chunked, x, y);
      differing += a.r != b.r || a.g != b.g || a.b != b.b ? 1 : 0;
    }
  }
  EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChunkedModel,
                         ::testing::Range(0, static_cast<int>(std::size(kChunkCases))),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(kChunkCases[info.param].name);
                         });

// The picture of a model depends on its shape, not on its unit: the same globe read in metres
// or in any unit from 1e-12 to 1e12 is framed, lit, shaded and set on its grid as in units of
// one. (The view was built in float from eye + sight, which rounds to the eye once it is 2^23
// times the sight's length away; sizes below 1e-4, and areas beyond a float's squares, were
// lost in the framing and the shading.)
const struct {
  const char* name;
  double radius;
} kUnitCases[] = {
    {"Picometres", 1e-12}, {"Nanometres", 1e-9},       {"Micrometres", 1e-6}, {"Millimetres", 1e-3},
    {"Kilometres", 1e3},   {"EarthInMetres", 6.371e6}, {"Gigametres", 1e9},   {"Terametres", 1e12},
};

class ModelInAnyUnit : public TempFolder, public ::testing::WithParamInterface<int> {
 protected:
  std::vector<std::uint8_t> Picture(double radius) {
    const std::string path = Write("globe.obj", nuvtestsupport::ScaledGlobeObj(radius));
    Scene scene;
    std::string error;
    EXPECT_TRUE(nuvhost::model::ModelLoader::Load(path, scene, error)) << error;
    Renderer renderer(kWidth, kHeight);
    EXPECT_TRUE(renderer.Ok()) << renderer.Error();
    renderer.SetScene(scene);
    std::string why;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4);
    EXPECT_TRUE(renderer.Render(scene.StartCamera(kAspect), rgba, why)) << why;
    return rgba;
  }
};

// Against the same globe in the unit that makes its radius 1 to 10: the grid's step is a
// power of ten times 1, 2 or 5, so it falls alike only on sizes a power of ten apart.
TEST_P(ModelInAnyUnit, DrawsTheSamePicture) {
  const double radius = kUnitCases[GetParam()].radius;
  const std::vector<std::uint8_t> reference =
      Picture(radius / std::pow(10.0, std::floor(std::log10(radius))));
  const int model = Count(reference, [](Pixel p) { return p.r > 150 && p.g > 150 && p.b > 150; });
  ASSERT_GT(model, kWidth * kHeight / 25) << "the globe is in view, lit";
  const std::vector<std::uint8_t> scaled = Picture(radius);
  ASSERT_EQ(scaled.size(), reference.size());
  EXPECT_LT(nuvtestsupport::ShareDiffering(scaled, reference), 0.005);
}

INSTANTIATE_TEST_SUITE_P(Units, ModelInAnyUnit,
                         ::testing::Range(0, static_cast<int>(std::size(kUnitCases))),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(kUnitCases[info.param].name);
                         });

}  // namespace

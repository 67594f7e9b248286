// The parts of the two looks, each on a small scene made here: the studio look's contact shadow,
// and the technical look's ground grid at a far zoom.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "model/Camera.h"
#include "model/Scene.h"
#include "render/Renderer.h"

namespace {

using nuvhost::model::Camera;
using nuvhost::model::Scene;
using nuvhost::render::Renderer;

constexpr int kWidth = 320, kHeight = 240;

// A cube of side 2 standing on the ground (Z up) at the origin.
Scene Cube() {
  Scene scene;
  scene.SetUpAxis(2);
  for (int axis = 0; axis < 3; ++axis) {
    for (float side : {0.0f, 2.0f}) {
      glm::vec3 a(-1.0f, -1.0f, 0.0f), u(0.0f), v(0.0f);
      a[axis] += side;
      u[(axis + 1) % 3] = 2.0f;
      v[(axis + 2) % 3] = 2.0f;
      scene.AddTriangle(a, a + u, a + u + v, glm::vec3(0.8f));
      scene.AddTriangle(a, a + u + v, a + v, glm::vec3(0.8f));
    }
  }
  return scene;
}

Camera Looking(glm::vec3 from, glm::vec3 at) {
  Camera camera;
  const glm::vec3 sight = at - from;
  for (int i = 0; i < 3; ++i) {
    camera.origin[i] = from[i];
    camera.sight[i] = sight[i];
    camera.up[i] = i == 2 ? 1.0f : 0.0f;
  }
  camera.focus = glm::length(sight);
  return camera;
}

// Where a point of the world falls in a frame of `look` seen by `camera`: column, row (top
// first).
struct Place {
  int x, y;
};
Place Project(const Camera& camera, const Renderer::Look& look, glm::vec3 point, int width,
              int height) {
  const glm::vec3 eye(camera.origin[0], camera.origin[1], camera.origin[2]);
  const glm::vec3 sight(camera.sight[0], camera.sight[1], camera.sight[2]);
  const glm::mat4 view = glm::lookAt(eye, eye + sight, glm::vec3(0, 0, 1));
  const glm::mat4 projection =
      glm::perspective(glm::radians(look.fieldOfView),
                       static_cast<float>(width) / static_cast<float>(height), 0.1f, 100.0f);
  const glm::vec4 clip = projection * view * glm::vec4(point, 1.0f);
  const float x = (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(width);
  const float y = (0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(height);
  return {static_cast<int>(x), static_cast<int>(y)};
}

const std::uint8_t* At(const std::vector<std::uint8_t>& rgba, int width, Place p) {
  return &rgba[(static_cast<std::size_t>(p.y) * width + p.x) * 4];
}

// The contact shadow darkens the ground next to the cube's foot and nowhere far from it; off,
// the ground there is the background. Over a transparent background it is black of its own
// alpha, the ground far off still fully transparent.
TEST(ContactShadow, DarkensTheGroundAtTheCubesFootOnly) {
  const Scene cube = Cube();
  const Camera camera = Looking({0.0f, -7.0f, 5.0f}, {0.0f, 0.0f, 0.5f});
  Renderer::Look look = Renderer::Look::Studio();
  const Place foot = Project(camera, look, {0.0f, -1.1f, 0.0f}, kWidth, kHeight);
  const Place far = Project(camera, look, {3.6f, -1.1f, 0.0f}, kWidth, kHeight);
  ASSERT_TRUE(foot.x > 0 && foot.x < kWidth && foot.y > 0 && foot.y < kHeight);
  ASSERT_TRUE(far.x > 0 && far.x < kWidth && far.y > 0 && far.y < kHeight);
  const int background = static_cast<int>(std::lround(look.background[0] * 255.0f));

  const auto frame = [&](const Renderer::Look& with) {
    Renderer renderer(kWidth, kHeight);
    EXPECT_TRUE(renderer.Ok()) << renderer.Error();
    renderer.SetLook(with);
    renderer.SetScene(cube);
    std::vector<std::uint8_t> rgba = renderer.Render(camera);
    EXPECT_FALSE(rgba.empty()) << renderer.Error();
    return rgba;
  };
  const std::vector<std::uint8_t> soft = frame(look);
  ASSERT_FALSE(soft.empty());
  EXPECT_LT(At(soft, kWidth, foot)[0], background - 40) << "the shadow at the foot";
  EXPECT_EQ(At(soft, kWidth, far)[0], background) << "no shadow far from the cube";

  look.shadow = Renderer::Shadow::Off;
  const std::vector<std::uint8_t> off = frame(look);
  ASSERT_FALSE(off.empty());
  EXPECT_EQ(At(off, kWidth, foot)[0], background) << "--shadow off";
  EXPECT_EQ(At(off, kWidth, foot)[3], 255);

  look.shadow = Renderer::Shadow::Soft;
  look.background[3] = 0.0f;
  const std::vector<std::uint8_t> clear = frame(look);
  ASSERT_FALSE(clear.empty());
  const std::uint8_t* shadow = At(clear, kWidth, foot);
  EXPECT_GT(shadow[3], 40) << "the shadow's alpha";
  EXPECT_LT(shadow[3], 255);
  EXPECT_EQ(shadow[0] + shadow[1] + shadow[2], 0) << "black, to composite as a darkening";
  EXPECT_EQ(At(clear, kWidth, far)[3], 0);
}

// A transparent shell standing on the ground shows its contact shadow behind it, through it,
// not over it: the shell's face in front of the shadow is as bright as without a shadow but for
// the share of the ground that shows through.
TEST(ContactShadow, IsBehindATransparentShell) {
  const Scene cube = Cube();
  Scene shell;
  shell.SetUpAxis(2);
  nuvhost::model::Material glass;
  glass.alpha = nuvhost::model::Material::kBlend;
  glass.opacity = 0.8f;
  glass.unlit = 1;
  const int material = shell.AddMaterial(glass);
  for (std::size_t t = 0; t < cube.TriangleCount(); ++t) {
    nuvhost::model::Vertex corners[3];
    for (std::size_t k = 0; k < 3; ++k) {
      corners[k] = cube.Corner(3 * t + k);
      corners[k].material = material;
    }
    shell.AddTriangle(corners[0], corners[1], corners[2]);
  }
  const Camera camera = Looking({0.0f, -7.0f, 5.0f}, {0.0f, 0.0f, 0.5f});
  Renderer::Look look = Renderer::Look::Studio();
  const Place face = Project(camera, look, {0.0f, -1.0f, 0.2f}, kWidth, kHeight);
  const auto red = [&](Renderer::Shadow shadow) {
    look.shadow = shadow;
    Renderer renderer(kWidth, kHeight);
    EXPECT_TRUE(renderer.Ok()) << renderer.Error();
    renderer.SetLook(look);
    renderer.SetScene(shell);
    const std::vector<std::uint8_t> rgba = renderer.Render(camera);
    EXPECT_FALSE(rgba.empty()) << renderer.Error();
    return rgba.empty() ? 0 : static_cast<int>(At(rgba, kWidth, face)[0]);
  };
  const int bare = red(Renderer::Shadow::Off);
  EXPECT_GT(bare, 200);
  EXPECT_GE(red(Renderer::Shadow::Soft), bare - 12);
}

// From far off the grid is a patch of lines that fades out towards its rim: the outermost
// tenth of what shows of it is faint everywhere (a ground slab, or lines cut off at their
// ends, would show there at full strength), while near the model the lines are plain.
TEST(GroundGrid, HasNoEdgeSeenFromAfar) {
  constexpr int kW = 640, kH = 480;
  const Scene cube = Cube();
  const Camera camera = Looking({0.0f, -58.0f, 34.0f}, {0.0f, 0.0f, 1.0f});
  Renderer renderer(kW, kH);
  ASSERT_TRUE(renderer.Ok()) << renderer.Error();
  Renderer::Look look = Renderer::Look::Technical();
  look.axes = false;
  renderer.SetLook(look);
  renderer.SetScene(cube);
  const std::vector<std::uint8_t> with = renderer.Render(camera);
  renderer.ShowGrid(false);
  const std::vector<std::uint8_t> without = renderer.Render(camera);
  ASSERT_FALSE(with.empty());
  ASSERT_FALSE(without.empty());
  std::vector<int> difference(static_cast<std::size_t>(kW) * kH, 0);
  int left = kW, right = -1, top = kH, bottom = -1;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * kW + x;
      int d = 0;
      for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(with[i * 4 + c] - without[i * 4 + c]));
      difference[i] = d;
      if (d > 2) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
  }
  ASSERT_GT(right - left, 60) << "the grid shows";
  ASSERT_LT(right - left, kW / 2) << "and ends within the frame";
  const float cx = 0.5f * static_cast<float>(left + right),
              cy = 0.5f * static_cast<float>(top + bottom);
  const float hx = 0.5f * static_cast<float>(right - left),
              hy = 0.5f * static_cast<float>(bottom - top);
  int rim = 0, middle = 0;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const float u = (static_cast<float>(x) - cx) / hx, v = (static_cast<float>(y) - cy) / hy;
      const float r = std::sqrt(u * u + v * v);
      const int d = difference[static_cast<std::size_t>(y) * kW + x];
      if (r > 0.9f) rim = std::max(rim, d);
      if (r < 0.3f) middle = std::max(middle, d);
    }
  }
  EXPECT_GT(middle, 40) << "lines near the model";
  EXPECT_LE(rim, 16) << "the grid's rim is a fade, not an edge";
}

}  // namespace

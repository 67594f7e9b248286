#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "model/DetailLevel.h"
#include "render/Renderer.h"

namespace {

using nuvhost::model::DetailLevel;
using nuvhost::model::Scene;
using nuvhost::model::Vertex;
using nuvhost::render::Renderer;

float Wave(float x, float y) {
  return 0.1f * std::sin(6.0f * x) * std::cos(6.0f * y);
}

// A wavy square of side 1 on n x n quads (2 n^2 triangles), with its normals; `z` lifts it and
// `facing` -1 turns it to face down.
void AddGrid(Scene& scene, int n, float z = 0.0f, float facing = 1.0f) {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      const float x = static_cast<float>(i) / static_cast<float>(n);
      const float y = static_cast<float>(j) / static_cast<float>(n);
      const float h = 1e-3f;
      const float dx = (Wave(x + h, y) - Wave(x - h, y)) / (2 * h);
      const float dy = (Wave(x, y + h) - Wave(x, y - h)) / (2 * h);
      vertices.push_back({{x, y, z + Wave(x, y)}, {-dx * facing, -dy * facing, facing}, {1, 1, 1}});
    }
  }
  auto at = [n](int i, int j) { return static_cast<std::uint32_t>(i * (n + 1) + j); };
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      if (facing > 0) {
        indices.insert(indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
        indices.insert(indices.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
      } else {
        indices.insert(indices.end(), {at(i, j), at(i + 1, j + 1), at(i + 1, j)});
        indices.insert(indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j + 1)});
      }
    }
  }
  scene.AddMesh(std::move(vertices), std::move(indices));
}

// Far fewer triangles, every vertex on the surface within a cell, the normals those of the
// surface there.
TEST(DetailLevel, GathersAFineMeshIntoFewTrianglesOnItsSurface) {
  Scene scene;
  AddGrid(scene, 400);  // 320 000 triangles
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  const float cell = 0.01f;  // four quads a cell
  ASSERT_TRUE(DetailLevel::Build(scene, cell, vertices, indices));
  EXPECT_LT(indices.size() / 3, scene.TriangleCount() / 8);
  EXPECT_GT(indices.size() / 3, 10000u) << "a hundred cells a side, two triangles each";
  for (const std::uint32_t index : indices) ASSERT_LT(index, vertices.size());
  for (const Vertex& v : vertices) {
    ASSERT_NEAR(v.position[2], Wave(v.position[0], v.position[1]), cell);
    const float h = 1e-3f, x = v.position[0], y = v.position[1];
    const float dx = (Wave(x + h, y) - Wave(x - h, y)) / (2 * h);
    const float dy = (Wave(x, y + h) - Wave(x, y - h)) / (2 * h);
    const float length = std::sqrt(dx * dx + dy * dy + 1.0f);
    const float dot = (-dx * v.normal[0] - dy * v.normal[1] + v.normal[2]) / length;
    ASSERT_GT(dot, 0.99f);
  }
}

// Vertices that no triangle takes (a scene keeps them as they came: not finite, or far off)
// play no part: the copy stays within the bounds of what is drawn.
TEST(DetailLevel, LeavesOutVerticesNoTriangleTakes) {
  Scene scene;
  AddGrid(scene, 320);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ASSERT_EQ(scene.AddMesh({{{0.5f, 0.5f, 0.0f}, {0, 0, 1}, {1, 1, 1}},
                           {{0.6f, 0.5f, 0.0f}, {0, 0, 1}, {1, 1, 1}},
                           {{0.5f, 0.6f, 0.0f}, {0, 0, 1}, {1, 1, 1}},
                           {{nan, 0.5f, 0.0f}, {0, 0, 1}, {1, 1, 1}},
                           {{1e30f, 0.5f, 0.0f}, {0, 0, 1}, {1, 1, 1}}},
                          {0, 1, 2}),
            1u);
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  ASSERT_TRUE(DetailLevel::Build(scene, 0.01f, vertices, indices));
  for (const Vertex& v : vertices) {
    for (int i = 0; i < 3; ++i) {
      ASSERT_GE(v.position[i], scene.Min()[i] - 1e-6f);
      ASSERT_LE(v.position[i], scene.Max()[i] + 1e-6f);
    }
  }
}

// Two sheets back to back, closer than a cell: gathered apart by the way they face, so the
// copy keeps both sides and neither takes the other's normal.
TEST(DetailLevel, KeepsTheTwoSidesOfAThinWallApart) {
  Scene scene;
  AddGrid(scene, 320);
  AddGrid(scene, 320, 0.001f, -1.0f);
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  ASSERT_TRUE(DetailLevel::Build(scene, 0.02f, vertices, indices));
  std::size_t up = 0, down = 0;
  for (const Vertex& v : vertices) {
    up += v.normal[2] > 0.5f ? 1 : 0;
    down += v.normal[2] < -0.5f ? 1 : 0;
  }
  EXPECT_GT(up, 1000u);
  EXPECT_GT(down, 1000u);
  EXPECT_EQ(up + down, vertices.size()) << "no normal averaged across the wall";
}

// No copy where it would not be worth drawing, or where its cells make no sense.
TEST(DetailLevel, BuildsNoCopyWhereItIsNotWorthIt) {
  Scene large;
  AddGrid(large, 320);
  Scene small;
  AddGrid(small, 300);  // 180 000 triangles, below the least
  Scene textured;
  nuvhost::model::Texture texture;
  texture.width = texture.height = 1;
  texture.rgba.assign(4, 255);
  textured.AddTexture(texture);
  AddGrid(textured, 320);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    const Scene& scene;
    float cell;
  } cases[] = {
      {"small mesh", small, 0.01f},
      {"textured", textured, 0.01f},
      {"cell zero", large, 0.0f},
      {"cell negative", large, -1.0f},
      {"cell not a number", large, nan},
      {"cells too many for the grid", large, 1e-7f},
      {"cells finer than the mesh", large, 1e-4f},
  };
  for (const auto& c : cases) {
    std::vector<Vertex> vertices(1);
    std::vector<std::uint32_t> indices(3);
    EXPECT_FALSE(DetailLevel::Build(c.scene, c.cell, vertices, indices)) << c.name;
    EXPECT_TRUE(vertices.empty() && indices.empty()) << c.name;
  }
}

double MeanDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  double sum = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
  return sum / static_cast<double>(a.size());
}

// Seen as the start view frames it, a mesh finer than the samples is drawn from its copy and
// looks as the same surface drawn coarse enough to need none; seen from close by, or in a
// larger image, the mesh itself is drawn.
TEST(DetailLevel, DrawsAsTheSurfaceDoesAndOnlyFromAfar) {
  constexpr int kWidth = 160, kHeight = 120;
  Scene fine, coarse;
  AddGrid(fine, 400);
  AddGrid(coarse, 120);
  const auto camera = fine.StartCamera(static_cast<float>(kWidth) / kHeight);
  Renderer a(kWidth, kHeight), b(kWidth, kHeight);
  ASSERT_TRUE(a.Ok() && b.Ok());
  a.SetScene(fine);
  b.SetScene(coarse);
  const std::vector<std::uint8_t> fromAfar = a.Render(camera);
  EXPECT_TRUE(a.DrewCoarseCopy());
  const std::vector<std::uint8_t> surface = b.Render(camera);
  EXPECT_FALSE(b.DrewCoarseCopy()) << "a mesh below the least has none";
  EXPECT_LT(MeanDifference(fromAfar, surface), 1.0);

  auto close = camera;
  for (int i = 0; i < 3; ++i) close.origin[i] += close.sight[i] * close.focus * 0.5f;
  close.focus *= 0.5f;
  a.Render(close);
  EXPECT_FALSE(a.DrewCoarseCopy());
  Renderer large(kWidth * 4, kHeight * 4);
  large.SetScene(fine);
  large.Render(camera);
  EXPECT_FALSE(large.DrewCoarseCopy()) << "the copy's cells are those of the small image";
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <string>
#include <vector>

#include "model/MeshNormals.h"

namespace {

using glm::vec3;
using nuvhost::model::MeshNormals;
using nuvhost::model::Vertex;

Vertex At(vec3 p, vec3 n = vec3(0.0f)) {
  return {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {1, 1, 1}};
}

vec3 NormalOf(const Vertex& v) {
  return {v.normal[0], v.normal[1], v.normal[2]};
}

void Add(std::vector<Vertex>& corners, vec3 a, vec3 b, vec3 c) {
  for (vec3 p : {a, b, c}) corners.push_back(At(p));
}

// A unit cube as a soup, counter-clockwise from outside, or from inside when inward.
std::vector<Vertex> Cube(bool inward = false) {
  const vec3 p[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                     {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                           {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}};
  std::vector<Vertex> corners;
  for (const auto& q : quads) {
    if (inward) {
      Add(corners, p[q[0]], p[q[2]], p[q[1]]);
      Add(corners, p[q[0]], p[q[3]], p[q[2]]);
    } else {
      Add(corners, p[q[0]], p[q[1]], p[q[2]]);
      Add(corners, p[q[0]], p[q[2]], p[q[3]]);
    }
  }
  return corners;
}

vec3 FaceNormal(const std::vector<Vertex>& corners, std::size_t triangle) {
  auto p = [&](std::size_t i) {
    const float* v = corners[3 * triangle + i].position;
    return vec3(v[0], v[1], v[2]);
  };
  return glm::normalize(glm::cross(p(1) - p(0), p(2) - p(0)));
}

// The box's edges are sharper than the crease: every corner keeps its face's normal, outward
// for a box wound from outside and inward for one wound from inside (what the winding says).
TEST(MeshNormals, KeepsTheEdgesOfABoxSharpAndFollowsTheWinding) {
  for (bool inward : {false, true}) {
    std::vector<Vertex> corners = Cube(inward);
    MeshNormals::Smooth(corners);
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const vec3 face = FaceNormal(corners, i / 3);
      EXPECT_NEAR(glm::dot(NormalOf(corners[i]), face), 1.0f, 1e-5f) << i;
      const vec3 outward = glm::normalize(
          vec3(corners[i].position[0], corners[i].position[1], corners[i].position[2]) -
          vec3(0.5f));
      EXPECT_EQ(glm::dot(face, outward) > 0.0f, !inward) << i;
    }
  }
}

// Two triangles folded along the edge from (0,0,0) to (0,1,0), each leaning by half the fold.
std::vector<Vertex> Fold(float degrees) {
  const float half = glm::radians(degrees) * 0.5f;
  const vec3 left(-std::cos(half), 0, -std::sin(half)), right(std::cos(half), 0, -std::sin(half));
  std::vector<Vertex> corners;
  Add(corners, vec3(0, 0, 0), vec3(0, 1, 0), left);
  Add(corners, vec3(0, 0, 0), right, vec3(0, 1, 0));
  return corners;
}

const struct {
  const char* name;
  float fold;     // degrees between the two faces' normals
  bool smoothed;  // the shared corners take one normal between the faces
} foldCases[] = {
    {"Flat", 0.0f, true},
    {"Gentle", 30.0f, true},
    {"JustInsideTheCrease", 59.0f, true},
    {"JustBeyondTheCrease", 61.0f, false},
    {"Sharp", 120.0f, false},
};

class MeshNormalsFold : public ::testing::TestWithParam<int> {};

TEST_P(MeshNormalsFold, SmoothsWithinTheCreaseAngleAndSplitsBeyond) {
  const auto& c = foldCases[GetParam()];
  std::vector<Vertex> corners = Fold(c.fold);
  MeshNormals::Smooth(corners);
  const vec3 up(0, 0, 1);
  // Shared corners: 0 and 1 of the first triangle, 0 and 2 of the second.
  for (int i : {0, 1, 3, 5}) {
    const vec3 n = NormalOf(corners[i]);
    EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
    if (c.smoothed) {
      EXPECT_NEAR(glm::dot(n, up), 1.0f, 1e-5f) << i;
    } else {
      EXPECT_NEAR(glm::dot(n, FaceNormal(corners, i / 3)), 1.0f, 1e-5f) << i;
    }
  }
  // The corners of one face only keep that face's normal either way.
  EXPECT_NEAR(glm::dot(NormalOf(corners[2]), FaceNormal(corners, 0)), 1.0f, 1e-5f);
  EXPECT_NEAR(glm::dot(NormalOf(corners[4]), FaceNormal(corners, 1)), 1.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Angles, MeshNormalsFold,
                         ::testing::Range(0, static_cast<int>(std::size(foldCases))),
                         [](const auto& info) { return std::string(foldCases[info.param].name); });

// The same gentle fold smooths alike in any unit: its faces' products neither overflow (edges
// beyond about 4e9) nor underflow (below about 1e-10) on the way.
class MeshNormalsInAnyUnit : public ::testing::TestWithParam<float> {};

TEST_P(MeshNormalsInAnyUnit, SmoothTheFoldAsInUnitsOfOne) {
  std::vector<Vertex> corners = Fold(30.0f);
  for (Vertex& v : corners) {
    for (float& p : v.position) p *= GetParam();
  }
  MeshNormals::Smooth(corners);
  for (int i : {0, 1, 3, 5}) EXPECT_NEAR(NormalOf(corners[i]).z, 1.0f, 1e-5f) << i;
  EXPECT_NEAR(glm::dot(NormalOf(corners[2]), FaceNormal(Fold(30.0f), 0)), 1.0f, 1e-5f);
  EXPECT_FALSE(MeshNormals::AgainstWinding(corners));
}

const char* const kUnitNames[] = {"Tiny", "Pico", "Micro", "Tera", "Huge"};

INSTANTIATE_TEST_SUITE_P(Sizes, MeshNormalsInAnyUnit,
                         ::testing::Values(1e-30f, 1e-12f, 1e-6f, 1e12f, 1e30f),
                         [](const ::testing::TestParamInfo<float>& info) {
                           return std::string(kUnitNames[info.index]);
                         });

// A fan of many thin faces round one point (a cone's tip) is one smooth group, weighted by area:
// a sliver adds little, a triangle with no area nothing, and neither gets a normal that is not
// finite.
TEST(MeshNormals, WeightsByAreaAndLeavesTrianglesWithoutAreaOut) {
  std::vector<Vertex> corners;
  const int segments = 200;
  const vec3 tip(0, 0, 0.2f);
  for (int i = 0; i < segments; ++i) {
    const float a0 = glm::radians(360.0f * static_cast<float>(i) / segments),
                a1 = glm::radians(360.0f * static_cast<float>(i + 1) / segments);
    Add(corners, tip, vec3(std::cos(a0), std::sin(a0), 0), vec3(std::cos(a1), std::sin(a1), 0));
  }
  Add(corners, tip, tip, vec3(1, 0, 0));  // no area
  MeshNormals::Smooth(corners);
  for (int i = 0; i < segments; ++i)
    EXPECT_NEAR(glm::dot(NormalOf(corners[3 * i]), vec3(0, 0, 1)), 1.0f, 1e-4f) << i;
  const std::size_t last = corners.size() - 3;
  for (std::size_t i = last; i < corners.size(); ++i) EXPECT_EQ(NormalOf(corners[i]), vec3(0.0f));
}

// Positions that differ by a sign of zero are one point; close but different positions are not.
TEST(MeshNormals, WeldsExactlyEqualPositions) {
  std::vector<Vertex> corners = Fold(30.0f);
  corners[3].position[0] = -0.0f;  // the shared (0,0,0) of the second triangle
  std::vector<Vertex> apart = Fold(30.0f);
  apart[3].position[0] = 1e-6f;
  MeshNormals::Smooth(corners);
  MeshNormals::Smooth(apart);
  EXPECT_NEAR(glm::dot(NormalOf(corners[3]), vec3(0, 0, 1)), 1.0f, 1e-5f);
  EXPECT_LT(glm::dot(NormalOf(apart[3]), vec3(0, 0, 1)), 0.99f);
}

const struct {
  const char* name;
  int against;       // of the cube's 12 triangles, how many store normals pointing inward
  bool zeroNormals;  // the stored normals are all zero
  bool againstWinding;
} windingCases[] = {
    {"AllAgree", 0, false, false}, {"AFew", 3, false, false}, {"Half", 6, false, false},
    {"Most", 7, false, true},      {"All", 12, false, true},  {"Zero", 0, true, true},
};

class MeshNormalsWinding : public ::testing::TestWithParam<int> {};

TEST_P(MeshNormalsWinding, TellsStoredNormalsThatLightTheModelFromInside) {
  const auto& c = windingCases[GetParam()];
  std::vector<Vertex> corners = Cube();
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const vec3 face = FaceNormal(corners, i / 3);
    const vec3 n = c.zeroNormals ? vec3(0.0f) : static_cast<int>(i / 3) < c.against ? -face : face;
    for (int k = 0; k < 3; ++k) corners[i].normal[k] = n[k];
  }
  EXPECT_EQ(MeshNormals::AgainstWinding(corners), c.againstWinding);
}

INSTANTIATE_TEST_SUITE_P(Stored, MeshNormalsWinding,
                         ::testing::Range(0, static_cast<int>(std::size(windingCases))),
                         [](const auto& info) {
                           return std::string(windingCases[info.param].name);
                         });

}  // namespace

namespace {

// The cube with its eight corners shared by the faces round them.
void SharedCube(std::vector<Vertex>& vertices, std::vector<std::uint32_t>& indices) {
  const std::vector<Vertex> soup = Cube();
  vertices.clear();
  indices.clear();
  for (const Vertex& corner : soup) {
    std::uint32_t found = 0;
    while (found < vertices.size() && NormalOf(vertices[found]) == NormalOf(corner) &&  // all zero
           !(vertices[found].position[0] == corner.position[0] &&
             vertices[found].position[1] == corner.position[1] &&
             vertices[found].position[2] == corner.position[2]))
      ++found;
    if (found == vertices.size()) vertices.push_back(corner);
    indices.push_back(found);
  }
}

}  // namespace

// On shared vertices, a corner that faces of different groups meet at is copied, one vertex a
// group; the triangles keep their corners' positions and a smooth surface keeps its vertices.
TEST(MeshNormals, CopiesASharedVertexOnlyWhereACreaseSplitsIt) {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  SharedCube(vertices, indices);
  ASSERT_EQ(vertices.size(), 8u);
  const std::vector<Vertex> soup = Cube();
  MeshNormals::Smooth(vertices, indices);
  EXPECT_EQ(vertices.size(), 24u) << "three faces at each corner of a box";
  for (std::size_t t = 0; t < indices.size() / 3; ++t) {
    for (int k = 0; k < 3; ++k) {
      const Vertex& v = vertices[indices[3 * t + k]];
      for (int i = 0; i < 3; ++i) ASSERT_EQ(v.position[i], soup[3 * t + k].position[i]);
      EXPECT_NEAR(glm::dot(NormalOf(v), FaceNormal(soup, t)), 1.0f, 1e-6f) << t;
    }
  }
  // With a crease wider than a right angle the box is one group at each corner, its normal
  // out of the corner (the faces' triangles weigh it a little towards those with more of them).
  SharedCube(vertices, indices);
  MeshNormals::Smooth(vertices, indices, 100.0f);
  EXPECT_EQ(vertices.size(), 8u);
  for (const Vertex& v : vertices) {
    const vec3 outward = glm::normalize(vec3(v.position[0], v.position[1], v.position[2]) - 0.5f);
    EXPECT_GT(glm::dot(NormalOf(v), outward), 0.9f);
  }
}

// Two meshes in one list: the normals of the one smoothed never reach the other's vertices.
TEST(MeshNormals, SmoothsOnlyTheVerticesItsIndicesReach) {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  SharedCube(vertices, indices);
  std::vector<Vertex> other = vertices;
  for (Vertex& v : other) v.normal[2] = 1.0f;
  vertices.insert(vertices.begin(), other.begin(), other.end());
  for (std::uint32_t& index : indices) index += 8;
  MeshNormals::Smooth(vertices, indices);
  for (std::size_t v = 0; v < 8; ++v) EXPECT_EQ(NormalOf(vertices[v]), vec3(0, 0, 1)) << v;
  EXPECT_EQ(vertices.size(), 8u + 24u);
}

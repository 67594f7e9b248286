#include "render/MeshNormals.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <vector>

namespace nuvhost::render {

namespace {

// Groups round one welded point; a triangle that fits none of them, at a point where faces
// turn every way, keeps its own face normal.
constexpr int kMaxGroups = 8;

glm::vec3 ToVec(const float (&v)[3]) {
  return {v[0], v[1], v[2]};
}

// Twice the area times the unit normal, in double so that a thin triangle far from the origin
// keeps its direction; zero for a triangle with no area or corners that are not finite.
glm::vec3 FaceNormal(const Vertex* triangle) {
  const glm::dvec3 a = ToVec(triangle[0].position), b = ToVec(triangle[1].position),
                   c = ToVec(triangle[2].position);
  const glm::dvec3 n = glm::cross(b - a, c - a);
  const glm::vec3 f(n);
  if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.z)) return glm::vec3(0.0f);
  return f;
}

std::uint64_t PositionHash(const float (&p)[3], std::uint32_t (&words)[3]) {
  std::uint64_t hash = 1469598103934665603ull;
  for (int i = 0; i < 3; ++i) {
    // -0 and +0 are the same place.
    const float v = p[i] == 0.0f ? 0.0f : p[i];
    std::memcpy(&words[i], &v, 4);
    hash = (hash ^ words[i]) * 1099511628211ull;
  }
  return hash ^ (hash >> 29);
}

// The index of each corner's welded point, and the number of points.
std::uint32_t Weld(std::span<const Vertex> corners, std::vector<std::uint32_t>& point) {
  std::size_t tableSize = 16;
  while (tableSize < corners.size() * 2) tableSize *= 2;
  std::vector<std::uint32_t> table(tableSize, 0);  // first corner of the point + 1; 0 for empty
  point.assign(corners.size(), 0);
  std::uint32_t points = 0;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    std::uint32_t words[3];
    std::size_t slot =
        static_cast<std::size_t>(PositionHash(corners[i].position, words)) & (tableSize - 1);
    while (true) {
      const std::uint32_t entry = table[slot];
      if (entry == 0) {
        table[slot] = static_cast<std::uint32_t>(i + 1);
        point[i] = points++;
        break;
      }
      std::uint32_t other[3];
      PositionHash(corners[entry - 1].position, other);
      if (std::memcmp(words, other, sizeof words) == 0) {
        point[i] = point[entry - 1];
        break;
      }
      slot = (slot + 1) & (tableSize - 1);
    }
  }
  return points;
}

}  // namespace

void MeshNormals::Smooth(std::span<Vertex> corners, float creaseDegrees) {
  const std::size_t triangles = corners.size() / 3;
  std::vector<glm::vec3> face(triangles);
  for (std::size_t t = 0; t < triangles; ++t) face[t] = FaceNormal(&corners[3 * t]);

  std::vector<std::uint32_t> point;
  const std::uint32_t points = Weld(corners, point);
  // The corners round each point, bucketed by point.
  std::vector<std::uint32_t> start(static_cast<std::size_t>(points) + 1, 0);
  for (std::size_t i = 0; i < triangles * 3; ++i) ++start[point[i] + 1];
  for (std::uint32_t p = 0; p < points; ++p) start[p + 1] += start[p];
  std::vector<std::uint32_t> around(triangles * 3);
  {
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < triangles * 3; ++i)
      around[fill[point[i]]++] = static_cast<std::uint32_t>(i);
  }

  const float cosCrease = std::cos(glm::radians(creaseDegrees));
  for (std::uint32_t p = 0; p < points; ++p) {
    glm::vec3 seed[kMaxGroups], sum[kMaxGroups];
    int groups = 0;
    // Which group each corner went to, in the order of `around`; -1 for its own face normal.
    int chosen[64];
    const std::uint32_t first = start[p], count = start[p + 1] - first;
    std::vector<int> chosenMore;
    int* group = chosen;
    if (count > std::size(chosen)) {
      chosenMore.resize(count);
      group = chosenMore.data();
    }
    for (std::uint32_t k = 0; k < count; ++k) {
      const glm::vec3 n = face[around[first + k] / 3];
      const float length = glm::length(n);
      group[k] = -1;
      if (!(length > 0.0f)) continue;
      const glm::vec3 unit = n / length;
      for (int g = 0; g < groups; ++g) {
        if (glm::dot(seed[g], unit) >= cosCrease) {
          group[k] = g;
          break;
        }
      }
      if (group[k] < 0 && groups < kMaxGroups) {
        seed[groups] = unit;
        sum[groups] = glm::vec3(0.0f);
        group[k] = groups++;
      }
      if (group[k] >= 0) sum[group[k]] += n;
    }
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::uint32_t corner = around[first + k];
      glm::vec3 n = group[k] >= 0 ? sum[group[k]] : face[corner / 3];
      const float length = glm::length(n);
      n = length > 0.0f && std::isfinite(length) ? n / length : glm::vec3(0.0f);
      float(&out)[3] = corners[corner].normal;
      out[0] = n.x;
      out[1] = n.y;
      out[2] = n.z;
    }
  }
}

bool MeshNormals::AgainstWinding(std::span<const Vertex> corners) {
  std::size_t withArea = 0, against = 0;
  for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
    const glm::vec3 n = FaceNormal(&corners[t]);
    if (!(glm::length(n) > 0.0f)) continue;
    ++withArea;
    const glm::vec3 stored =
        ToVec(corners[t].normal) + ToVec(corners[t + 1].normal) + ToVec(corners[t + 2].normal);
    if (!(glm::dot(stored, n) > 0.0f)) ++against;
  }
  return against * 2 > withArea;
}

}  // namespace nuvhost::render

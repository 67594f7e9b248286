#include "model/MeshNormals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <limits>
#include <vector>

namespace nuvhost::model {

namespace {

// Groups round one welded point; a triangle that fits none of them, at a point where faces
// turn every way, keeps its own face normal.
constexpr int kMaxGroups = 8;

glm::vec3 ToVec(const float (&v)[3]) {
  return {v[0], v[1], v[2]};
}

// Twice the area times the unit normal, in double so that a thin triangle far from the origin
// keeps its direction.
glm::dvec3 FaceCross(const Vertex& va, const Vertex& vb, const Vertex& vc) {
  const glm::dvec3 a = ToVec(va.position), b = ToVec(vb.position), c = ToVec(vc.position);
  return glm::cross(b - a, c - a);
}

// FaceCross times `scale`, in float; zero for a triangle with no area or corners that are not
// finite. The scale (see ScaleOf) keeps the floats and their squares in range at every size.
glm::vec3 FaceNormal(const Vertex& va, const Vertex& vb, const Vertex& vc, double scale) {
  const glm::vec3 f(FaceCross(va, vb, vc) * scale);
  if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.z)) return glm::vec3(0.0f);
  return f;
}

// A power of two near one over the square of the extent of the vertices' finite positions:
// their face normals times it are about one for the largest triangles, so that neither a model
// of 1e10 nor one of 1e-12 overflows or underflows them. A power of two keeps their directions
// exactly.
double ScaleOf(std::span<const Vertex> vertices) {
  glm::dvec3 lo(std::numeric_limits<double>::infinity()), hi(-lo);
  for (const Vertex& v : vertices) {
    const glm::dvec3 p = ToVec(v.position);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  const glm::dvec3 side = hi - lo;
  const double extent = std::max(side.x, std::max(side.y, side.z));
  if (!(extent > 0.0) || !std::isfinite(extent)) return 1.0;
  int exponent = 0;
  std::frexp(extent, &exponent);
  return std::ldexp(1.0, -2 * exponent);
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

// The index of each vertex's welded point, and the number of points.
std::uint32_t Weld(std::span<const Vertex> vertices, std::vector<std::uint32_t>& point) {
  std::size_t tableSize = 16;
  while (tableSize < vertices.size() * 2) tableSize *= 2;
  std::vector<std::uint32_t> table(tableSize, 0);  // first vertex of the point + 1; 0 for empty
  point.assign(vertices.size(), 0);
  std::uint32_t points = 0;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    std::uint32_t words[3];
    std::size_t slot =
        static_cast<std::size_t>(PositionHash(vertices[i].position, words)) & (tableSize - 1);
    while (true) {
      const std::uint32_t entry = table[slot];
      if (entry == 0) {
        table[slot] = static_cast<std::uint32_t>(i + 1);
        point[i] = points++;
        break;
      }
      std::uint32_t other[3];
      PositionHash(vertices[entry - 1].position, other);
      if (std::memcmp(words, other, sizeof words) == 0) {
        point[i] = point[entry - 1];
        break;
      }
      slot = (slot + 1) & (tableSize - 1);
    }
  }
  return points;
}

// Smooth's work, on the vertices `indices` reaches; copies it needs go to `added`, numbered
// from vertices.size().
void SmoothInto(std::span<Vertex> vertices, std::span<std::uint32_t> indices, float creaseDegrees,
                std::vector<Vertex>& added) {
  const std::size_t triangles = indices.size() / 3;
  if (triangles == 0) return;
  const std::size_t corners = triangles * 3;
  std::uint32_t lo = indices[0], hi = indices[0];
  for (std::size_t i = 0; i < corners; ++i) {
    lo = std::min(lo, indices[i]);
    hi = std::max(hi, indices[i]);
  }
  if (hi >= vertices.size()) return;
  const std::span<Vertex> reached = vertices.subspan(lo, std::size_t{hi} - lo + 1);

  const double scale = ScaleOf(reached);
  std::vector<glm::vec3> face(triangles);
  for (std::size_t t = 0; t < triangles; ++t)
    face[t] = FaceNormal(vertices[indices[3 * t]], vertices[indices[3 * t + 1]],
                         vertices[indices[3 * t + 2]], scale);

  std::vector<std::uint32_t> point;
  const std::uint32_t points = Weld(reached, point);
  // The corners round each point, bucketed by point.
  std::vector<std::uint32_t> start(static_cast<std::size_t>(points) + 1, 0);
  for (std::size_t i = 0; i < corners; ++i) ++start[point[indices[i] - lo] + 1];
  for (std::uint32_t p = 0; p < points; ++p) start[p + 1] += start[p];
  std::vector<std::uint32_t> around(corners);
  {
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < corners; ++i)
      around[fill[point[indices[i] - lo]]++] = static_cast<std::uint32_t>(i);
  }
  std::vector<std::uint32_t>().swap(point);
  // Whether a vertex has been given its normal: a second group at it takes a copy.
  std::vector<bool> taken(reached.size(), false);

  const float cosCrease = std::cos(glm::radians(creaseDegrees));
  // Which group each corner of a point went to, in the order of `around` (-1 for its own face
  // normal), and the vertex each vertex and group of the point became.
  std::vector<int> group;
  struct Made {
    std::uint32_t vertex;
    int group;
    std::uint32_t index;
  };
  std::vector<Made> made;
  for (std::uint32_t p = 0; p < points; ++p) {
    glm::vec3 seed[kMaxGroups], sum[kMaxGroups];
    int groups = 0;
    const std::uint32_t first = start[p], count = start[p + 1] - first;
    group.assign(count, -1);
    for (std::uint32_t k = 0; k < count; ++k) {
      const glm::vec3 n = face[around[first + k] / 3];
      const float length = glm::length(n);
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
    made.clear();
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::uint32_t corner = around[first + k];
      const std::uint32_t vertex = indices[corner];
      const int g = group[k];
      if (g >= 0) {
        const auto same = std::find_if(made.begin(), made.end(), [&](const Made& m) {
          return m.vertex == vertex && m.group == g;
        });
        if (same != made.end()) {
          indices[corner] = same->index;
          continue;
        }
      }
      glm::vec3 n = g >= 0 ? sum[g] : face[corner / 3];
      const float length = glm::length(n);
      n = length > 0.0f && std::isfinite(length) ? n / length : glm::vec3(0.0f);
      std::uint32_t index = vertex;
      Vertex* out = &vertices[vertex];
      if (taken[vertex - lo]) {
        index = static_cast<std::uint32_t>(vertices.size() + added.size());
        added.push_back(vertices[vertex]);
        out = &added.back();
      }
      taken[vertex - lo] = true;
      out->normal[0] = n.x;
      out->normal[1] = n.y;
      out->normal[2] = n.z;
      indices[corner] = index;
      if (g >= 0) made.push_back({vertex, g, index});
    }
  }
}

template <typename CornerAt>
bool AgainstWindingOf(std::size_t triangles, CornerAt corner) {
  std::size_t withArea = 0, against = 0;
  for (std::size_t t = 0; t < triangles; ++t) {
    const Vertex &a = corner(3 * t), &b = corner(3 * t + 1), &c = corner(3 * t + 2);
    const glm::dvec3 n = FaceCross(a, b, c);
    if (!(glm::length(n) > 0.0) || !std::isfinite(glm::length(n))) continue;
    ++withArea;
    const glm::dvec3 stored =
        glm::dvec3(ToVec(a.normal)) + glm::dvec3(ToVec(b.normal)) + glm::dvec3(ToVec(c.normal));
    if (!(glm::dot(stored, n) > 0.0)) ++against;
  }
  return against * 2 > withArea;
}

}  // namespace

void MeshNormals::Smooth(std::vector<Vertex>& vertices, std::span<std::uint32_t> indices,
                         float creaseDegrees) {
  std::vector<Vertex> added;
  SmoothInto(vertices, indices, creaseDegrees, added);
  vertices.insert(vertices.end(), added.begin(), added.end());
}

void MeshNormals::Smooth(std::span<Vertex> corners, float creaseDegrees) {
  std::vector<std::uint32_t> indices(corners.size() / 3 * 3);
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint32_t>(i);
  // Each corner is its own vertex, taken by one group only: nothing is added.
  std::vector<Vertex> added;
  SmoothInto(corners, indices, creaseDegrees, added);
}

bool MeshNormals::AgainstWinding(std::span<const Vertex> vertices,
                                 std::span<const std::uint32_t> indices) {
  for (const std::uint32_t index : indices) {
    if (index >= vertices.size()) return false;
  }
  return AgainstWindingOf(indices.size() / 3,
                          [&](std::size_t i) -> const Vertex& { return vertices[indices[i]]; });
}

bool MeshNormals::AgainstWinding(std::span<const Vertex> corners) {
  return AgainstWindingOf(corners.size() / 3,
                          [&](std::size_t i) -> const Vertex& { return corners[i]; });
}

}  // namespace nuvhost::model

/*
 * Builds a coarser copy of a mesh in two hash-table passes. The first walks the index list and
 * gives each vertex in use a gathering, keyed by grid cell and facing, adding its position, normal
 * and colour to running sums. The second rewrites the triangles in gathering numbers and keeps the
 * distinct ones, giving up once they pass half the source. The sums then become mean vertices,
 * numbered like the gatherings, so the indices already written fit them. CellFor supplies a cell
 * size suited to a view.
 */
#include "model/DetailLevel.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec3.hpp>

namespace nuvhost::model {

namespace {

// Marks a free slot. No real key equals it: the facing in the top four bits is at most 6, so those
// bits are never all ones.
constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
// Cells along each axis, as 20-bit numbers in a gathering's key.
constexpr double kMaxCells = 1 << 20;

// Which of the six axis directions a normal is nearest, 6 for none.
std::uint64_t Facing(const float (&n)[3]) {
  // A normal of (0.2, -0.9, 0.1) has y as its longest axis and is negative there, giving 1 * 2 + 1
  // = 3. The test below is written negated so that a NaN sum also gives 6.
  const float ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
  if (!(ax + ay + az > 0.0f)) return 6;
  const int axis = ax >= ay && ax >= az ? 0 : (ay >= az ? 1 : 2);
  return static_cast<std::uint64_t>(axis) * 2 + (n[axis] < 0.0f ? 1 : 0);
}

// Folds the high bits into the low ones, because a slot is taken from the low bits alone and the
// facing and z cell sit at the top of the key.
std::size_t Mix(std::uint64_t key) {
  key ^= key >> 33;
  key *= 0xff51afd7ed558ccdull;
  key ^= key >> 33;
  return static_cast<std::size_t>(key);
}

// A power of two, so that size - 1 works as a mask, and at least twice the entries, so that linear
// probing always meets a free slot. Ten entries give 32.
std::size_t TableSize(std::size_t entries) {
  std::size_t size = 16;
  while (size < entries * 2) size *= 2;
  return size;
}

struct Gathering {
  glm::dvec3 position{0.0};
  glm::vec3 normal{0.0f}, colour{0.0f};
  glm::vec3 firstNormal{0.0f};
  std::uint32_t count = 0;
};

}  // namespace

float DetailLevel::CellFor(float distance, float fieldOfView, int height) {
  if (!(distance > 0.0f) || !std::isfinite(distance) || height < 1) return 0.0f;
  // At distance 10 with a 90 degree field and 1000 rows, a pixel spans 2 * 10 * 1 / 1000 = 0.02,
  // so the cell is 0.01.
  const float pixel =
      2.0f * distance * std::tan(glm::radians(fieldOfView) * 0.5f) / static_cast<float>(height);
  return pixel * 0.5f;
}

bool DetailLevel::Build(const Scene& scene, float cell, std::vector<Vertex>& vertices,
                        std::vector<std::uint32_t>& indices) {
  vertices.clear();
  indices.clear();
  const std::size_t triangles = scene.TriangleCount();
  // The copy is a single index list with no material per triangle, so a scene with several
  // materials could not be drawn from it.
  if (!scene.Textures().empty() || scene.Materials().size() > 1 || triangles < kMinTriangles ||
      !(cell > 0.0f) || !std::isfinite(cell))
    return false;
  const glm::dvec3 low(scene.Min()), high(scene.Max());
  const glm::dvec3 cells = (high - low) / static_cast<double>(cell);
  // Negated so that NaN bounds are refused too.
  if (!(cells.x < kMaxCells && cells.y < kMaxCells && cells.z < kMaxCells)) return false;

  // Each vertex's gathering, by its cell and the way it faces: only the vertices a triangle
  // takes (a scene may hold others, not finite or far off, that are drawn nowhere).
  const std::vector<Vertex>& source = scene.Vertices();
  const std::vector<std::uint32_t>& from = scene.Indices();
  constexpr std::uint32_t kUnmet = ~std::uint32_t{0};
  std::vector<std::uint32_t> of(source.size(), kUnmet);
  std::vector<Gathering> gatherings;
  {
    std::vector<std::uint64_t> keys(TableSize(std::min(source.size(), from.size())), kEmpty);
    std::vector<std::uint32_t> numbers(keys.size(), 0);
    const std::size_t mask = keys.size() - 1;
    for (const std::uint32_t v : from) {
      // A vertex shared by several triangles is summed once, so the mean does not lean towards it.
      if (of[v] != kUnmet) continue;
      const Vertex& vertex = source[v];
      // Bits 0 to 59 hold the x, y and z cells, 20 bits each, and the facing starts at bit 60.
      std::uint64_t key = Facing(vertex.normal) << 60;
      for (int i = 0; i < 3; ++i) {
        const double at = std::floor((vertex.position[i] - low[i]) / cell);
        // With low 1 and cell 0.4, position 2.5 falls in cell floor(3.75) = 3. The clamp keeps a
        // cell number from spilling into the next field and turns NaN into 0 before the integer
        // conversion.
        key |= static_cast<std::uint64_t>(at > 0.0 ? std::min(at, kMaxCells - 1) : 0.0) << (20 * i);
      }
      std::size_t slot = Mix(key) & mask;
      while (keys[slot] != kEmpty && keys[slot] != key) slot = (slot + 1) & mask;
      if (keys[slot] == kEmpty) {
        keys[slot] = key;
        numbers[slot] = static_cast<std::uint32_t>(gatherings.size());
        gatherings.emplace_back();
        gatherings.back().firstNormal = {vertex.normal[0], vertex.normal[1], vertex.normal[2]};
      }
      Gathering& g = gatherings[numbers[slot]];
      g.position += glm::dvec3(vertex.position[0], vertex.position[1], vertex.position[2]);
      g.normal += glm::vec3(vertex.normal[0], vertex.normal[1], vertex.normal[2]);
      g.colour += glm::vec3(vertex.colour[0], vertex.colour[1], vertex.colour[2]);
      ++g.count;
      of[v] = numbers[slot];
    }
  }

  // The triangles that keep three gatherings, each set of three once.
  {
    // 0 means free, hence the + 1. At most triangles / 2 entries go in, so the table stays no more
    // than half full.
    std::vector<std::uint32_t> kept(TableSize(triangles / 2 + 1), 0);  // triangle + 1
    const std::size_t mask = kept.size() - 1;
    std::size_t count = 0;
    for (std::size_t t = 0; t < triangles; ++t) {
      const std::uint32_t a = of[from[3 * t]], b = of[from[3 * t + 1]], c = of[from[3 * t + 2]];
      if (a == b || b == c || a == c) continue;
      std::uint32_t sorted[3] = {a, b, c};
      std::sort(sorted, sorted + 3);
      // This serves just as a hash: gathering numbers above 21 bits overlap, so a match is decided
      // by comparing the corners themselves below.
      const std::uint64_t key = (static_cast<std::uint64_t>(sorted[0]) << 42) ^
                                (static_cast<std::uint64_t>(sorted[1]) << 21) ^ sorted[2];
      std::size_t slot = Mix(key) & mask;
      bool seen = false;
      while (kept[slot] != 0) {
        const std::size_t at = 3 * static_cast<std::size_t>(kept[slot] - 1);
        std::uint32_t other[3] = {indices[at], indices[at + 1], indices[at + 2]};
        std::sort(other, other + 3);
        if (std::equal(other, other + 3, sorted)) {
          seen = true;
          break;
        }
        slot = (slot + 1) & mask;
      }
      if (seen) continue;
      // More than half the triangles kept: the copy is not worth its memory.
      if (++count > triangles / 2) {
        indices.clear();
        return false;
      }
      kept[slot] = static_cast<std::uint32_t>(count);
      // The corners go in unsorted to keep the triangle's winding. Sorting was for the comparison,
      // so of two triangles on the same gatherings with opposite windings the first stays.
      indices.insert(indices.end(), {a, b, c});
    }
  }

  vertices.resize(gatherings.size());
  for (std::size_t k = 0; k < gatherings.size(); ++k) {
    const Gathering& g = gatherings[k];
    const double n = static_cast<double>(g.count);
    Vertex& out = vertices[k];
    const glm::vec3 position(g.position / n);
    glm::vec3 normal = g.normal;
    // Unit normals that agree sum to a length equal to the count; the limit is a thousandth of
    // that.
    const float length = glm::length(normal);
    // Normals that cancel out (a gathering facing every way) keep the first one's.
    normal = length > 1e-3f * static_cast<float>(g.count) ? normal / length : g.firstNormal;
    const glm::vec3 colour = g.colour / static_cast<float>(g.count);
    for (int i = 0; i < 3; ++i) {
      out.position[i] = position[i];
      out.normal[i] = normal[i];
      out.colour[i] = colour[i];
    }
  }
  return !indices.empty();
}

}  // namespace nuvhost::model

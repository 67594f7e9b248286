#include "model/ObjReader.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "model/BlockVector.h"
#include "model/BoundsCentre.h"
#include "model/FileChunks.h"
#include "model/TextFields.h"
#include "model/WeldTable.h"

namespace nuvhost::model {

namespace {

constexpr std::uint32_t kNoNormal = std::numeric_limits<std::uint32_t>::max();
// Beyond this many corners, vertex ids (and id + 1 in the weld table) would not fit 32 bits.
constexpr std::size_t kMaxCorners = std::numeric_limits<std::uint32_t>::max() - 8;

// A vertex of the mesh: a position and a normal of the file's (or none).
struct Corner {
  std::uint32_t position;
  std::uint32_t normal;
};

// An index as the file writes it (from 1, or negative back from the last one read) to one of
// the `count` read so far; false when it is out of range or not plainly written (leading zeros
// or a plus sign, which the general importer misreads).
bool IndexOf(std::string_view text, std::size_t count, std::uint32_t& index) {
  std::size_t i = 0;
  const bool back = !text.empty() && text[0] == '-';
  if (back) i = 1;
  if (i >= text.size() || text.size() - i > 10 || text[i] == '0') return false;
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) || value > count)
    return false;
  index = static_cast<std::uint32_t>(back ? count - value : value - 1);
  return true;
}

// Bytes the general importer takes for line ends where they are not.
bool BreaksLines(std::string_view text) {
  return text.find_first_of(std::string_view("\0\f\r", 3)) != std::string_view::npos;
}

using Float3 = std::array<float, 3>;

// Where the general importer starts the fan of a quad's two triangles: at its concave corner,
// if it has one, found in single precision as it does.
int QuadStart(const Float3 (&q)[4]) {
  auto unit = [](const Float3& to, const Float3& from) {
    Float3 d{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length != 0.0f) {
      const float inverse = 1.0f / length;
      for (float& c : d) c *= inverse;
    }
    return d;
  };
  auto dot = [](const Float3& a, const Float3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  };
  for (int i = 0; i < 4; ++i) {
    const Float3 left = unit(q[(i + 3) % 4], q[i]);
    const Float3 diagonal = unit(q[(i + 2) % 4], q[i]);
    const Float3 right = unit(q[(i + 1) % 4], q[i]);
    const float angle = std::acos(dot(left, diagonal)) + std::acos(dot(right, diagonal));
    if (angle > 3.1415926538f) return i;
  }
  return 0;
}

class ObjParse {
 public:
  // One line, without its line end; false for one to decline.
  bool Line(std::string_view line) {
    if (line.empty()) return true;
    if (line[0] == ' ' || line[0] == '\t') {
      // Not read by the general importer, which would leave a statement so indented out.
      return line.find_first_not_of(" \t") == std::string_view::npos;
    }
    // A line continued on the next.
    if (line.back() == '\\') return false;
    if (line[0] == '#') return !BreaksLines(line);
    std::string_view rest = line;
    const std::string_view keyword = TextFields::Next(rest);
    const std::size_t comment = rest.find('#');
    if (comment != std::string_view::npos) {
      // The general importer fails on a comment after a face.
      if (keyword == "f" || (rest[comment - 1] != ' ' && rest[comment - 1] != '\t')) return false;
      if (BreaksLines(rest.substr(comment))) return false;
      rest = rest.substr(0, comment);
    }
    if (keyword == "v") {
      std::array<double, 3> p;
      if (!Numbers(rest, p.data(), 3, 3)) return false;
      positions_.push_back(p);
      firstCorner_.push_back(0);
      return true;
    }
    if (keyword == "vn") {
      double n[3];
      if (!Numbers(rest, n, 3, 3)) return false;
      normals_.push_back(
          {static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2])});
      return true;
    }
    if (keyword == "vt") {
      double t[3];
      if (!Numbers(rest, t, 2, 3)) return false;
      ++texCoords_;
      return true;
    }
    if (keyword == "f") return Face(rest);
    // Groups, objects and smoothing groups change nothing in the triangles.
    if (keyword == "g" || keyword == "o" || keyword == "s") return !BreaksLines(rest);
    return false;
  }

  // The mesh read; false when there is no triangle.
  bool Finish(const glm::vec3& colour, ReadMesh& mesh) {
    if (indices_.empty()) return false;
    table_.clear();
    indices_.MoveInto(mesh.indices);
    BoundsCentre bounds;
    bool leftOut = false;
    for (std::size_t i = 0; i < corners_.size(); ++i) {
      const auto& p = positions_[corners_[i].position];
      bounds.Add(glm::dvec3(p[0], p[1], p[2]));
      leftOut = leftOut || !BoundsCentre::Takes(glm::dvec3(p[0], p[1], p[2]));
    }
    // Counted by position (a position may have corners of several normals): those the faces use.
    for (std::size_t i = 0; leftOut && i < positions_.size(); ++i) {
      const auto& p = positions_[i];
      if (firstCorner_[i] != 0 && !BoundsCentre::Takes(glm::dvec3(p[0], p[1], p[2])))
        ++mesh.leftOut;
    }
    firstCorner_.clear();
    const glm::dvec3 centre = bounds.Centre();
    mesh.vertices.reserve(corners_.size());
    for (std::size_t i = 0; i < corners_.size(); ++i) {
      const Corner corner = corners_[i];
      const auto& p = positions_[corner.position];
      const bool takes = !leftOut || BoundsCentre::Takes(glm::dvec3(p[0], p[1], p[2]));
      Vertex v{};
      for (int k = 0; k < 3; ++k) {
        v.position[k] = takes ? static_cast<float>(p[k] - centre[k]) : BoundsCentre::kLeftOut;
        v.colour[k] = colour[k];
      }
      if (corner.normal != kNoNormal) {
        const Float3& n = normals_[corner.normal];
        for (int k = 0; k < 3; ++k) v.normal[k] = n[k];
      }
      mesh.vertices.push_back(v);
    }
    mesh.fileNormals = allNormals_;
    return true;
  }

 private:
  // Between `least` and `most` numbers and nothing else.
  static bool Numbers(std::string_view rest, double* values, int least, int most) {
    int count = 0;
    for (std::string_view field = TextFields::Next(rest); !field.empty();
         field = TextFields::Next(rest)) {
      // The general importer counts no number that begins with a point, and would leave the
      // statement out.
      if (count == most || field[0] == '.' || !TextFields::Real(field, values[count])) return false;
      ++count;
    }
    return count >= least;
  }

  // Corners of the forms v, v/vt, v//vn or v/vt/vn, all of one form.
  bool Face(std::string_view rest) {
    std::uint32_t ids[4];
    std::uint32_t at[4];
    int count = 0;
    int form = -1;
    for (std::string_view field = TextFields::Next(rest); !field.empty();
         field = TextFields::Next(rest)) {
      if (count == 4) return false;
      const std::size_t first = field.find('/');
      const std::size_t second =
          first == std::string_view::npos ? first : field.find('/', first + 1);
      if (second != std::string_view::npos && field.find('/', second + 1) != std::string_view::npos)
        return false;
      const bool texture = first != std::string_view::npos &&
                           (second == std::string_view::npos || second > first + 1);
      const bool normal = second != std::string_view::npos;
      const int thisForm = (texture ? 1 : 0) | (normal ? 2 : 0);
      if (form >= 0 && thisForm != form) return false;
      form = thisForm;
      std::uint32_t position, unused, n = kNoNormal;
      if (!IndexOf(field.substr(0, first), positions_.size(), position)) return false;
      if (texture &&
          !IndexOf(field.substr(first + 1, second == std::string_view::npos ? std::string_view::npos
                                                                            : second - first - 1),
                   texCoords_, unused))
        return false;
      if (normal && !IndexOf(field.substr(second + 1), normals_.size(), n)) return false;
      at[count] = position;
      ids[count++] = CornerId(position, n);
    }
    if (count < 3 || indices_.size() > kMaxCorners) return false;
    if ((form & 2) == 0) allNormals_ = false;
    if (count == 3) {
      for (int i = 0; i < 3; ++i) indices_.push_back(ids[i]);
      return true;
    }
    Float3 quad[4];
    for (int i = 0; i < 4; ++i) {
      const auto& p = positions_[at[i]];
      quad[i] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    }
    const int s = QuadStart(quad);
    for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(ids[(s + k) % 4]);
    return true;
  }

  // The vertex of a position and a normal. The first vertex of each position is found by the
  // position's index, which keeps to the order of the file as the faces do; only the further
  // normals of a position (a crease, a flat-shaded model) take the hash.
  std::uint32_t CornerId(std::uint32_t position, std::uint32_t normal) {
    const auto fresh = static_cast<std::uint32_t>(corners_.size());
    std::uint32_t& first = firstCorner_[position];
    if (first == 0) {
      first = fresh + 1;
      corners_.push_back({position, normal});
      return fresh;
    }
    if (corners_[first - 1].normal == normal) return first - 1;
    const std::uint32_t id = table_.FindOrAdd(
        HashOf({position, normal}), fresh,
        [&](std::uint32_t id) {
          const Corner& c = corners_[id];
          return c.position == position && c.normal == normal;
        },
        [&](std::uint32_t id) { return HashOf(corners_[id]); });
    if (id == fresh) corners_.push_back({position, normal});
    return id;
  }

  static std::uint64_t HashOf(const Corner& c) {
    return (std::uint64_t{c.position} << 32 | c.normal) * 0x9e3779b97f4a7c15ull;
  }

  BlockVector<std::array<double, 3>> positions_;
  BlockVector<Float3> normals_;
  std::size_t texCoords_ = 0;
  BlockVector<Corner> corners_;
  // Per position, its first vertex + 1, or 0 for none yet.
  BlockVector<std::uint32_t> firstCorner_;
  WeldTable table_;
  BlockVector<std::uint32_t> indices_;
  bool allNormals_ = true;
};

bool ReadFile(const std::string& path, const glm::vec3& colour, ReadMesh& mesh) {
  FileChunks file;
  // The general importer refuses files under 16 bytes.
  if (!file.Open(path) || file.Size() < 16) return false;
  ObjParse parse;
  std::string_view line;
  while (file.NextLine(line)) {
    if (!parse.Line(TextFields::WithoutCr(line))) return false;
  }
  return !file.Failed() && parse.Finish(colour, mesh);
}

}  // namespace

ReadResult ObjReader::Read(const std::string& path, const glm::vec3& colour, ReadMesh& mesh) {
  return ReadWholeOrDecline(mesh, [&](ReadMesh& into) { return ReadFile(path, colour, into); });
}

}  // namespace nuvhost::model

#include "model/StlReader.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "model/BlockVector.h"
#include "model/BoundsCentre.h"
#include "model/FileChunks.h"
#include "model/TextFields.h"
#include "model/WeldTable.h"

namespace nuvhost::model {

namespace {

static_assert(std::endian::native == std::endian::little, "binary STL is little-endian");

constexpr std::size_t kHeader = 80, kFacet = 50;
// Beyond this many corners, vertex ids (and id + 1 in the weld table) would not fit 32 bits.
constexpr std::size_t kMaxCorners = std::numeric_limits<std::uint32_t>::max() - 8;

using Position = std::array<double, 3>;

// The distinct positions of the corners read, each given an index as it first comes.
class Positions {
 public:
  std::uint32_t Add(Position p) {
    // -0 is the same place as 0.
    for (double& c : p) c = c == 0.0 ? 0.0 : c;
    const std::uint64_t hash = HashOf(p);
    const auto fresh = static_cast<std::uint32_t>(held_.size());
    const std::uint32_t id = table_.FindOrAdd(
        hash, fresh, [&](std::uint32_t id) { return Same(held_[id], p); },
        [&](std::uint32_t id) { return HashOf(held_[id]); });
    if (id == fresh) held_.push_back(p);
    return id;
  }
  // Room for `count` positions before the table grows.
  void Reserve(std::size_t count) { table_.Reserve(count); }

  // The mesh's vertices, one a position, moved by the centre of their bounds; this is left
  // empty. Gives how many positions are left out (BoundsCentre::Takes).
  std::size_t MoveInto(const glm::vec3& colour, std::vector<Vertex>& vertices) {
    table_.clear();
    BoundsCentre bounds;
    std::size_t leftOut = 0;
    for (std::size_t i = 0; i < held_.size(); ++i) {
      const glm::dvec3 p(held_[i][0], held_[i][1], held_[i][2]);
      bounds.Add(p);
      if (!BoundsCentre::Takes(p)) ++leftOut;
    }
    const glm::dvec3 centre = bounds.Centre();
    vertices.reserve(held_.size());
    for (std::size_t i = 0; i < held_.size(); ++i) {
      const bool takes =
          leftOut == 0 || BoundsCentre::Takes(glm::dvec3(held_[i][0], held_[i][1], held_[i][2]));
      Vertex v{};
      for (int k = 0; k < 3; ++k) {
        v.position[k] =
            takes ? static_cast<float>(held_[i][k] - centre[k]) : BoundsCentre::kLeftOut;
        v.colour[k] = colour[k];
      }
      vertices.push_back(v);
    }
    held_.clear();
    return leftOut;
  }

 private:
  // Bitwise: NaNs of the same bits are one position too.
  static bool Same(const Position& a, const Position& b) {
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the bits are what is compared
    return std::memcmp(a.data(), b.data(), sizeof(Position)) == 0;
  }
  static std::uint64_t HashOf(const Position& p) {
    std::uint64_t h = 0;
    for (double c : p) {
      std::uint64_t bits = 0;
      std::memcpy(&bits, &c, sizeof bits);
      h = (h ^ bits) * 0x9e3779b97f4a7c15ull;
    }
    return h;
  }

  BlockVector<Position> held_;
  WeldTable table_;
};

// A byte-order mark: the general importer converts such a file as text first.
bool StartsWithByteOrderMark(std::string_view start) {
  return start.starts_with("\xEF\xBB\xBF") || start.starts_with("\xFF\xFE") ||
         start.starts_with("\xFE\xFF") || start.starts_with(std::string_view("\0\0\xFE\xFF", 4));
}

bool ReadBinary(FileChunks& file, std::uint32_t count, const glm::vec3& colour, ReadMesh& mesh) {
  const std::string_view header = file.Fill(kHeader + 4).substr(0, kHeader);
  // Per-facet colours, which the general importer reads.
  if (header.find("COLOR=") != std::string_view::npos ||
      header.find("MATERIAL=") != std::string_view::npos)
    return false;
  if (std::size_t{count} * 3 > kMaxCorners) return false;
  file.Consume(kHeader + 4);
  Positions positions;
  // Most meshes have about half as many distinct corners as facets (a closed surface of small
  // valence) and none more than three times.
  positions.Reserve(count / 2 + 1);
  mesh.indices.reserve(std::size_t{count} * 3);
  for (std::uint32_t done = 0; done < count;) {
    const std::string_view chunk = file.Fill(kFacet);
    if (chunk.size() < kFacet) return false;
    const std::size_t facets = std::min<std::size_t>(chunk.size() / kFacet, count - done);
    for (std::size_t f = 0; f < facets; ++f) {
      // The normal (3 floats), three corners, two bytes of attributes.
      const char* corner = chunk.data() + f * kFacet + 12;
      for (int c = 0; c < 3; ++c, corner += 12) {
        float xyz[3];
        std::memcpy(xyz, corner, sizeof xyz);
        mesh.indices.push_back(positions.Add({xyz[0], xyz[1], xyz[2]}));
      }
    }
    file.Consume(facets * kFacet);
    done += static_cast<std::uint32_t>(facets);
  }
  if (!file.Fill(1).empty() || file.Failed()) return false;
  mesh.leftOut = positions.MoveInto(colour, mesh.vertices);
  return true;
}

// The line's fields are exactly the words given, then `numbers` numbers into `values`.
bool Statement(std::string_view line, std::initializer_list<std::string_view> words, int numbers,
               double* values) {
  for (std::string_view word : words) {
    if (TextFields::Next(line) != word) return false;
  }
  for (int i = 0; i < numbers; ++i) {
    if (!TextFields::Real(TextFields::Next(line), values[i])) return false;
  }
  return TextFields::Next(line).empty();
}

bool Blank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Whether every byte is printable ASCII or a tab: names are left to the general
// importer unless they are plain.
bool Plain(std::string_view text) {
  for (const char c : text) {
    if ((c < ' ' && c != '\t') || static_cast<unsigned char>(c) >= 0x7f) return false;
  }
  return true;
}

// "solid name", then facets of "facet normal x y z", "outer loop", three "vertex x y z",
// "endloop", "endfacet", then "endsolid name", one statement a line.
bool ReadAscii(FileChunks& file, const glm::vec3& colour, ReadMesh& mesh) {
  std::string_view line;
  if (!file.NextLine(line)) return false;
  line = TextFields::WithoutCr(line);
  {
    std::string_view rest = line;
    if (TextFields::Next(rest) != "solid" || !Plain(rest)) return false;
    // The general importer takes the first word for the name and reads on from there: further
    // words that begin as its keywords would be taken for them.
    if (TextFields::Next(rest).size() >= 1024) return false;
    for (std::string_view word = TextFields::Next(rest); !word.empty();
         word = TextFields::Next(rest)) {
      if (word.starts_with("facet") || word.starts_with("vertex") || word.starts_with("endsolid"))
        return false;
    }
  }
  Positions positions;
  BlockVector<std::uint32_t> indices;
  // What comes next: 0 a facet or the end, 1 "outer loop", 2 to 4 a corner, 5 "endloop",
  // 6 "endfacet".
  int step = 0;
  bool ended = false;
  double xyz[3];
  while (file.NextLine(line)) {
    line = TextFields::WithoutCr(line);
    if (Blank(line)) continue;
    if (ended) return false;
    switch (step) {
      case 0:
        if (Statement(line, {"facet", "normal"}, 3, xyz)) {
          step = 1;
          continue;
        }
        {
          std::string_view rest = line;
          if (TextFields::Next(rest) != "endsolid" || !Plain(rest)) return false;
        }
        ended = true;
        continue;
      case 1:
        if (!Statement(line, {"outer", "loop"}, 0, nullptr)) return false;
        break;
      case 2:
      case 3:
      case 4:
        if (!Statement(line, {"vertex"}, 3, xyz) || indices.size() > kMaxCorners) return false;
        indices.push_back(positions.Add({xyz[0], xyz[1], xyz[2]}));
        break;
      case 5:
        if (!Statement(line, {"endloop"}, 0, nullptr)) return false;
        break;
      case 6:
        if (!Statement(line, {"endfacet"}, 0, nullptr)) return false;
        step = 0;
        continue;
    }
    ++step;
  }
  if (file.Failed() || !ended || indices.empty()) return false;
  indices.MoveInto(mesh.indices);
  mesh.leftOut = positions.MoveInto(colour, mesh.vertices);
  return true;
}

bool ReadFile(const std::string& path, const glm::vec3& colour, ReadMesh& mesh) {
  FileChunks file;
  if (!file.Open(path)) return false;
  const std::uint64_t size = file.Size();
  // The general importer holds sizes in 32 bits, and refuses files under 8 bytes.
  if (size > std::numeric_limits<std::uint32_t>::max() || size < 8) return false;
  const std::string_view start = file.Fill(kHeader + 4);
  if (start.size() < 8 || StartsWithByteOrderMark(start)) return false;
  // Binary when the size is that of the facets the count says (a header may begin with "solid"
  // too), reckoned as the general importer does, in 32 bits; should that wrap round, it would
  // read past the end.
  if (start.size() >= kHeader + 4) {
    std::uint32_t count;
    std::memcpy(&count, start.data() + kHeader, sizeof count);
    const std::uint64_t exact = std::uint64_t{count} * kFacet + kHeader + 4;
    const std::uint32_t wrapped =
        count * std::uint32_t{kFacet} + static_cast<std::uint32_t>(kHeader) + 4u;
    if (wrapped == size) {
      return exact == size && count > 0 && ReadBinary(file, count, colour, mesh);
    }
  }
  return ReadAscii(file, colour, mesh);
}

}  // namespace

ReadResult StlReader::Read(const std::string& path, const glm::vec3& colour, ReadMesh& mesh) {
  return ReadWholeOrDecline(mesh, [&](ReadMesh& into) { return ReadFile(path, colour, into); });
}

}  // namespace nuvhost::model

/*
 * Checks two mesh readers, one for STL and one for OBJ, mostly by holding them against Assimp as
 * the reference. File contents are built as strings in memory, written to a temporary folder and
 * read through ReadAny. For the accepted files of the two comparison tests, both meshes are
 * flattened to one corner per index, recentred the same way and compared in face order, so vertex
 * numbering and the offset each side chose drop out. The other tests expect fixed positions, or a
 * decline that leaves the mesh empty. The tables of cases drive the parameterized tests by row
 * index.
 */
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <array>
#include <assimp/Importer.hpp>
#include <cstdint>
#include <cstring>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <limits>
#include <string>
#include <vector>

#include "GridModel.h"
#include "TempFolder.h"
#include "model/ObjReader.h"
#include "model/StlReader.h"

namespace {

using nuvhost::model::ObjReader;
using nuvhost::model::ReadMesh;
using nuvhost::model::ReadResult;
using nuvhost::model::StlReader;

// Three different values that a float holds exactly: the colour can be compared with EXPECT_EQ,
// and swapped channels would show.
const glm::vec3 kColour(0.25f, 0.5f, 0.75f);

using Facet = std::array<float, 9>;

// A square of two facets sharing an edge, a facet whose corner is written -0 where the others
// have 0, and a degenerate one: five distinct positions.
const std::vector<Facet> kFacets = {{0, 0, 0, 1, 0, 0, 1, 1, 0},
                                    {0, 0, 0, 1, 1, 0, 0, 1, 0},
                                    {-0.0f, 0, 0, 0, 1, 0, 0, 0, 1},
                                    {1, 0, 0, 1, 0, 0, 0, 1, 0}};

// Takes the count apart from the facets so that a test can make the two disagree. The file is 80
// bytes of header, 4 of count and 50 per facet, so the four kFacets give 80 + 4 + 200 = 284 bytes.
std::string BinaryStl(std::string header, const std::vector<Facet>& facets, std::uint32_t count) {
  // Pads with spaces, or cuts a longer text, because the count has to start at byte 80.
  header.resize(80, ' ');
  std::string out = header;
  // Copies the bytes in the machine's own order, which is the format's order on a little-endian
  // machine.
  out.append(reinterpret_cast<const char*>(&count), 4);
  for (const Facet& f : facets) {
    // A facet normal that is not the winding's: it is to be ignored.
    const float normal[3] = {0.0f, 0.0f, -1.0f};
    out.append(reinterpret_cast<const char*>(normal), sizeof normal);
    out.append(reinterpret_cast<const char*>(f.data()), sizeof(float) * 9);
    // The explicit length keeps the literal's closing zero out, so a record stays 12 + 36 + 2 = 50
    // bytes.
    out.append("\x05\x80", 2);
  }
  return out;
}

// States the true count. A wrong one needs the form with three arguments, as stl_truncated does
// with 5 for four facets.
std::string BinaryStl(const std::string& header, const std::vector<Facet>& facets) {
  return BinaryStl(header, facets, static_cast<std::uint32_t>(facets.size()));
}

// The end string closes each line, so one argument turns the whole file into CRLF. An empty name
// leaves a space after "solid" and "endsolid".
std::string AsciiStl(const std::string& name, const std::string& end = "\n") {
  std::string out = "solid ";
  out.append(name).append(end);
  for (const Facet& f : kFacets) {
    out.append("  facet normal 0 0 -1").append(end).append("    outer loop").append(end);
    for (int c = 0; c < 3; ++c) {
      // std::to_string writes six decimals, which loses nothing for the whole numbers in kFacets,
      // and it writes -0.0f as "-0.000000", so the text form tests the sign of zero too.
      out.append("      vertex ")
          .append(std::to_string(f[3 * c]))
          .append(" ")
          .append(std::to_string(f[3 * c + 1]))
          .append(" ")
          .append(std::to_string(f[3 * c + 2]))
          .append(end);
    }
    out.append("    endloop").append(end).append("  endfacet").append(end);
  }
  return out + "endsolid " + name + end;
}

// Four vertices, counter-clockwise, for the cases to append faces to: indices 1 to 4 are valid and
// 5 is the first one beyond.
const std::string kSquare = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
// Both have length one (0.36 + 0.64 = 1), so normalizing them would not disturb the comparison.
// Normal 3 is the first beyond.
const std::string kNormals = "vn 0 0 1\nvn 0 0.6 0.8\n";
// The last line has three numbers and the others two, so both forms occur.
const std::string kTexture = "vt 0 0\nvt 1 0\nvt 1 1 0\n";

// A corner of a triangle, with the position recentred on the bounds of all corners.
struct Corner {
  // Double, so that recentring adds next to no rounding of its own.
  glm::dvec3 position;
  glm::vec3 normal;
};

// Moves the middle of the bounds to the origin. Corners from 0 to 1 end at -0.5 to 0.5, and the
// same file shifted by any offset ends there too, up to rounding.
void Recentre(std::vector<Corner>& corners) {
  // Starts from inside-out infinite bounds, so the first corner sets both. With no corners the
  // middle would not be a number, but then there is nothing to subtract it from.
  glm::dvec3 lo(std::numeric_limits<double>::infinity()), hi(-lo);
  for (const Corner& c : corners) {
    lo = glm::min(lo, c.position);
    hi = glm::max(hi, c.position);
  }
  for (Corner& c : corners) c.position -= (lo + hi) * 0.5;
}

// The triangles' corners as the general importer reads the file, as the model loader asks it.
std::vector<Corner> ImporterCorners(const std::string& path) {
  Assimp::Importer importer;
  // Quads have to be split for the comparison by triangle corners; sorting by type puts points and
  // lines into meshes of their own. The importer owns the scene, so what is needed is copied out
  // before it goes.
  const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate | aiProcess_SortByPType);
  std::vector<Corner> corners;
  // A failed import gives an empty list, which callers catch by checking the result's size.
  if (scene == nullptr) return corners;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh* mesh = scene->mMeshes[m];
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      // Drops points and lines, which have no triangle corners.
      if (face.mNumIndices != 3) continue;
      for (unsigned k = 0; k < 3; ++k) {
        const unsigned i = face.mIndices[k];
        const aiVector3D& p = mesh->mVertices[i];
        Corner c{{p.x, p.y, p.z}, glm::vec3(0.0f)};
        // Without normals the corner keeps zero, the value expected of the readers for a corner
        // that has none.
        if (mesh->HasNormals())
          c.normal = {mesh->mNormals[i].x, mesh->mNormals[i].y, mesh->mNormals[i].z};
        corners.push_back(c);
      }
    }
  }
  Recentre(corners);
  return corners;
}

// Every index in range, each vertex in the colour given and of no texture.
std::vector<Corner> MeshCorners(const ReadMesh& mesh) {
  std::vector<Corner> corners;
  EXPECT_EQ(mesh.indices.size() % 3, 0u);
  for (std::uint32_t i : mesh.indices) {
    // Checked before the vertex is touched. A fatal assertion cannot be used in a function that
    // returns a value, so this records the failure and returns no corners.
    if (i >= mesh.vertices.size()) {
      ADD_FAILURE() << "index " << i << " of " << mesh.vertices.size() << " vertices";
      return {};
    }
    const auto& v = mesh.vertices[i];
    EXPECT_EQ(glm::vec3(v.colour[0], v.colour[1], v.colour[2]), kColour);
    EXPECT_EQ(v.texture, -1);
    corners.push_back(
        {{v.position[0], v.position[1], v.position[2]}, {v.normal[0], v.normal[1], v.normal[2]}});
  }
  Recentre(corners);
  return corners;
}

// The ending picks the reader: ".stl" exactly, and whatever else goes to the OBJ reader.
ReadResult ReadAny(const std::string& path, ReadMesh& mesh) {
  return path.ends_with(".stl") ? StlReader::Read(path, kColour, mesh)
                                : ObjReader::Read(path, kColour, mesh);
}

class MeshReaderTest : public TempFolder {};

// The strings are built at start-up from kFacets and kSquare and the like, so the table has to
// stay below them. In obj_negative an index counts back from the vertices read so far: -3 -2 -1 is
// 1 2 3 after three vertices, and -4 -2 -1 is 1 3 4 after the fourth.
const struct {
  const char* name;
  const char* file;
  std::string content;
  // A corner is told apart by position and normal, not texture. obj_v_vn has 1//1, 2//1, 3//2,
  // 1//2 and 4//1, so 5; obj_v_vt_vn uses position 1 with two textures and still has 4.
  std::size_t vertices;  // distinct corners
  // True in the rows where each face corner names a normal; one face without them, as in
  // obj_some_normals, makes it false.
  bool fileNormals;
} kRead[] = {
    {"binary_stl", "a.stl", BinaryStl("made by hand", kFacets), 5, false},
    // A header may begin as a text file would: the size tells.
    {"binary_stl_header_solid", "a.stl", BinaryStl("solid part", kFacets), 5, false},
    {"ascii_stl", "a.stl", AsciiStl("part"), 5, false},
    {"ascii_stl_crlf_no_name", "a.stl", AsciiStl("", "\r\n"), 5, false},
    {"obj_v", "a.obj", kSquare + "f 1 2 3\nf 1 3 4\n", 4, false},
    {"obj_v_vt", "a.obj", kSquare + kTexture + "f 1/1 2/2 3/3\nf 1/1 3/3 4/2\n", 4, false},
    // A position with two normals is two vertices.
    {"obj_v_vn", "a.obj", kSquare + kNormals + "f 1//1 2//1 3//2\nf 1//2 3//2 4//1\n", 5, true},
    {"obj_v_vt_vn", "a.obj",
     kSquare + kTexture + kNormals + "f 1/1/1 2/2/1 3/3/1\nf 1/3/1 3/2/1 4/1/1\n", 4, true},
    // Normals in some faces only: the others' corners have none.
    {"obj_some_normals", "a.obj", kSquare + kNormals + "f 1//1 2//1 3//1\nf 1 3 4\n", 6, false},
    {"obj_negative", "a.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf -3 -2 -1\nv 0 1 0\nf -4 -2 -1\n", 4,
     false},
    {"obj_convex_quad", "a.obj", kSquare + "f 1 2 3 4\n", 4, false},
    // Concave at its third corner, where the split starts.
    {"obj_concave_quad", "a.obj", "v 0 0 0\nv 2 0 0\nv 0.5 0.5 0\nv 0 2 0\nf 1 2 3 4\n", 4, false},
    {"obj_crlf", "a.obj", "v 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\nv 0 1 0\r\nf 1 2 3\r\nf 1 3 4\r\n", 4,
     false},
    {"obj_groups_comments", "a.obj",
     "# made by hand\n\no square\ng front back\ns 1\nv 0 0 0 # origin\nv\t1 0 0\nv 1 1 0\n"
     "v 1e0 -0.5e+1 +.5\n   \n\ns off\nf 1 2 3\ng other\nf 1\t3  4\t\n",
     4, false},
    {"obj_no_final_line_end", "a.obj", kSquare + "f 1 2 3\nf 1 3 4", 4, false},
    // Vertices no face uses are not in the mesh, nor in its bounds.
    {"obj_unused_vertex", "a.obj", kSquare + "v 100 100 100\nf 1 2 3\n", 3, false},
};

class MeshReaderReadTest : public MeshReaderTest,
                           public ::testing::WithParamInterface<std::size_t> {};

TEST_P(MeshReaderReadTest, ReadsAsTheImporterDoes) {
  const auto& c = kRead[GetParam()];
  const std::string path = Write(c.file, c.content);
  ReadMesh mesh;
  ASSERT_EQ(ReadAny(path, mesh), ReadResult::kRead);
  // Only this sees the welding: a mesh with a vertex per corner would pass the comparison below
  // just as well.
  EXPECT_EQ(mesh.vertices.size(), c.vertices);
  EXPECT_EQ(mesh.fileNormals, c.fileNormals);
  const std::vector<Corner> ours = MeshCorners(mesh);
  const std::vector<Corner> theirs = ImporterCorners(path);
  ASSERT_FALSE(theirs.empty());
  ASSERT_EQ(ours.size(), theirs.size());
  // Compares in order, not as a set, so the winding and the diagonal a quad is split along have to
  // match as well.
  for (std::size_t i = 0; i < ours.size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(ours[i].position[k], theirs[i].position[k], 1e-5) << "corner " << i;
      // STL's facet normals are not read: the loader ignores them.
      if (!std::string(c.file).ends_with(".stl"))
        EXPECT_NEAR(ours[i].normal[k], theirs[i].normal[k], 1e-5) << "corner " << i;
      else
        EXPECT_EQ(ours[i].normal[k], 0.0f);
    }
  }
}

// The range follows the table's size, so a new row runs by itself. Its name must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, MeshReaderReadTest,
                         ::testing::Range<std::size_t>(0, std::size(kRead)),
                         [](const auto& info) { return std::string(kRead[info.param].name); });

// Meshes large enough that the weld table grows and every array spans several blocks: a grid
// as binary STL, and as OBJ with a normal of its own per column of squares, so that each
// position has two vertices, each found again a row of squares later.
TEST_F(MeshReaderTest, LargeGridsReadAsTheImporterDoes) {
  // Gives 2 * 220 * 220 = 96800 triangles.
  const int n = 220;
  const std::string stl = PathOf("grid.stl");
  ASSERT_TRUE(WriteGridStl(stl, 2L * n * n));
  std::string obj;
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j)
      obj += "v " + std::to_string(i) + " " + std::to_string(j) + " " +
             std::to_string(GridWave(i / double(n), j / double(n))) + "\n";
  }
  // OBJ counts from 1 and the vertices were written row by row, so at(1, 0) is 222, right after
  // the 221 of row 0.
  auto at = [](int i, int j) { return std::to_string(i * (n + 1) + j + 1); };
  // The values repeat every seven columns, but neighbouring columns, which share positions,
  // differ, so their corners cannot be welded.
  for (int j = 0; j < n; ++j) obj += "vn 0 " + std::to_string(j % 7 / 7.0) + " 1\n";
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const std::string normal = "//" + std::to_string(j + 1) + " ";
      for (const auto& t : {std::array{at(i, j), at(i + 1, j), at(i + 1, j + 1)},
                            std::array{at(i, j), at(i + 1, j + 1), at(i, j + 1)}})
        obj.append("f ")
            .append(t[0])
            .append(normal)
            .append(t[1])
            .append(normal)
            .append(t[2])
            .append(normal)
            .append("\n");
    }
  }
  // The STL welds to 221 * 221 = 48841 vertices. In the OBJ each of the 220 columns has its own
  // two lines of 221 positions, so 97240.
  const struct {
    std::string path;
    std::size_t vertices;
  } grids[] = {{stl, std::size_t(n + 1) * (n + 1)},
               {Write("grid.obj", obj), std::size_t(2) * n * (n + 1)}};
  for (const auto& grid : grids) {
    ReadMesh mesh;
    ASSERT_EQ(ReadAny(grid.path, mesh), ReadResult::kRead) << grid.path;
    EXPECT_EQ(mesh.vertices.size(), grid.vertices) << grid.path;
    const std::vector<Corner> ours = MeshCorners(mesh);
    const std::vector<Corner> theirs = ImporterCorners(grid.path);
    ASSERT_EQ(ours.size(), std::size_t(6) * n * n) << grid.path;
    ASSERT_EQ(ours.size(), theirs.size()) << grid.path;
    // Counted rather than expected one by one, since a fault could otherwise print up to 290400
    // failures.
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
      // Looser than for the small files: near 220 neighbouring floats are about 1.5e-5 apart.
      if (glm::distance(ours[i].position, theirs[i].position) > 1e-4 ||
          glm::distance(ours[i].normal,
                        grid.path.ends_with(".stl") ? glm::vec3(0.0f) : theirs[i].normal) > 1e-5)
        ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << grid.path;
  }
}

// Far from the origin, positions keep the precision of the file: they are moved in double.
TEST_F(MeshReaderTest, KeepsPrecisionFarFromTheOrigin) {
  // Floats near 1e7 are 1 apart and near 2e7 and 3e7 2 apart, so reading these as float would lose
  // the fractions.
  const std::string corners[3] = {"10000000.125 20000000.5 -30000000.25",
                                  "10000001.125 20000000.5 -30000000.25",
                                  "10000000.125 20000001.5 -30000000.75"};
  std::string obj, stl = "solid far\nfacet normal 0 0 1\nouter loop\n";
  for (const std::string& c : corners) {
    obj += "v " + c + "\n";
    stl += "vertex " + c + "\n";
  }
  obj += "f 1 2 3\n";
  stl += "endloop\nendfacet\nendsolid far\n";
  // In x the middle is 10000000.625, which gives -0.5 and 0.5. The values are exact in float,
  // hence EXPECT_EQ, and Recentre is not called: the reader itself has to centre the mesh.
  const float expected[3][3] = {{-0.5f, -0.5f, 0.25f}, {0.5f, -0.5f, 0.25f}, {-0.5f, 0.5f, -0.25f}};
  for (const std::string& path : {Write("far.obj", obj), Write("far.stl", stl)}) {
    ReadMesh mesh;
    ASSERT_EQ(ReadAny(path, mesh), ReadResult::kRead) << path;
    ASSERT_EQ(mesh.indices.size(), 3u) << path;
    for (int c = 0; c < 3; ++c) {
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(mesh.vertices[mesh.indices[c]].position[k], expected[c][k]) << path;
    }
  }
}

// Most rows change one thing in a file that would otherwise be plain. Where the content holds a
// zero byte, the string is built with an explicit length, as a bare literal would end there. In
// stl_keyword_in_name, substr(8) takes off "solid a" and its line end to make room for another
// first line.
const struct {
  const char* name;
  const char* file;
  std::string content;
} kDeclined[] = {
    {"stl_empty", "a.stl", ""},
    {"stl_tiny", "a.stl", "solid"},
    // Per-facet colours.
    {"stl_colour", "a.stl", BinaryStl("COLOR=\x80\x80\x80\xff", kFacets)},
    {"stl_material", "a.stl", BinaryStl("x MATERIAL=\x80\x80\x80\xff", kFacets)},
    {"stl_no_facets", "a.stl", BinaryStl("empty", {})},
    // The count says one facet more than there is: then it is no binary file, nor a text one.
    {"stl_truncated", "a.stl", BinaryStl("short", kFacets, 5)},
    {"stl_byte_order_mark", "a.stl", "\xEF\xBB\xBF" + AsciiStl("x")},
    {"stl_two_solids", "a.stl", AsciiStl("a") + AsciiStl("b")},
    {"stl_no_endsolid", "a.stl", AsciiStl("a").substr(0, AsciiStl("a").rfind("endsolid"))},
    {"stl_four_corners", "a.stl",
     "solid a\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 1 1 0\n"
     "vertex 0 1 0\nendloop\nendfacet\nendsolid a\n"},
    {"stl_bad_number", "a.stl",
     "solid a\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 x\nvertex 1 1 0\n"
     "endloop\nendfacet\nendsolid a\n"},
    {"stl_keyword_in_name", "a.stl", "solid a facet\n" + AsciiStl("a").substr(8)},
    {"stl_garbage_after", "a.stl", AsciiStl("a") + "junk\n"},
    {"stl_only_solid", "a.stl", "solid a\nendsolid a\n"},
    {"obj_tiny", "a.obj", "v 0 0 0\nf 1 1 1"},
    {"obj_mtllib", "a.obj", "mtllib a.mtl\n" + kSquare + "f 1 2 3\n"},
    {"obj_usemtl", "a.obj", kSquare + "usemtl red\nf 1 2 3\n"},
    {"obj_line", "a.obj", kSquare + "f 1 2 3\nl 1 2\n"},
    {"obj_point", "a.obj", kSquare + "f 1 2 3\np 1\n"},
    {"obj_curve", "a.obj", kSquare + "f 1 2 3\ncurv 0 1 1 2\n"},
    {"obj_surface", "a.obj", kSquare + "f 1 2 3\nsurf 0 1 0 1 1 2 3\n"},
    {"obj_unknown", "a.obj", kSquare + "vp 0.5\nf 1 2 3\n"},
    {"obj_homogeneous", "a.obj", "v 0 0 0 1\nv 1 0 0 1\nv 1 1 0 1\nf 1 2 3\n"},
    {"obj_vertex_colours", "a.obj", "v 0 0 0 1 0 0\nv 1 0 0 1 0 0\nv 1 1 0 1 0 0\nf 1 2 3\n"},
    {"obj_two_numbers", "a.obj", "v 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 2 3 4\n"},
    {"obj_pentagon", "a.obj", kSquare + "v 0.5 2 0\nf 1 2 3 5 4\n"},
    {"obj_two_corners", "a.obj", kSquare + "f 1 2\n"},
    {"obj_index_zero", "a.obj", kSquare + "f 0 1 2\n"},
    {"obj_index_beyond", "a.obj", kSquare + "f 1 2 5\n"},
    {"obj_negative_beyond", "a.obj", kSquare + "f -5 1 2\n"},
    {"obj_normal_beyond", "a.obj", kSquare + kNormals + "f 1//1 2//2 3//3\n"},
    {"obj_texture_beyond", "a.obj", kSquare + "f 1/1 2/1 3/1\n"},
    {"obj_index_forward", "a.obj", "v 0 0 0\nv 1 0 0\nf 1 2 3\nv 1 1 0\n"},
    {"obj_mixed_normals", "a.obj", kSquare + kNormals + "f 1//1 2 3//1\n"},
    {"obj_leading_zero", "a.obj", kSquare + "f 01 2 3\n"},
    {"obj_plus_index", "a.obj", kSquare + "f +1 2 3\n"},
    {"obj_continued", "a.obj", kSquare + "f 1 2 \\\n 3\n"},
    {"obj_indented", "a.obj", kSquare + " f 1 2 3\nf 1 3 4\n"},
    {"obj_nan", "a.obj", "v nan 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n"},
    // The general importer fails on a comment after a face, and counts no number that begins
    // with a point (the position would be left out).
    {"obj_face_comment", "a.obj", kSquare + "f 1 2 3 # first\n"},
    {"obj_point_first", "a.obj", "v .5 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n"},
    {"obj_hex", "a.obj", "v 0x1 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n"},
    // A zero byte ends a line for the general importer: here it would start a face.
    {"obj_zero_byte", "a.obj", kSquare + "f 1 2 3\n# note" + std::string(1, '\0') + "f 1 3 4\n"},
    {"obj_no_faces", "a.obj", kSquare},
    {"obj_garbage", "a.obj",
     std::string("\x7f\x45\x4c\x46\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00", 16)},
};

class MeshReaderDeclineTest : public MeshReaderTest,
                              public ::testing::WithParamInterface<std::size_t> {};

TEST_P(MeshReaderDeclineTest, DeclinesAndLeavesTheMeshEmpty) {
  const auto& c = kDeclined[GetParam()];
  ReadMesh mesh;
  // Leftovers of an earlier use: a reader that returned early without clearing them would fail
  // below.
  mesh.indices = {0, 0, 0};
  mesh.fileNormals = true;
  EXPECT_EQ(ReadAny(Write(c.file, c.content), mesh), ReadResult::kDeclined);
  EXPECT_TRUE(mesh.vertices.empty());
  EXPECT_TRUE(mesh.indices.empty());
  EXPECT_FALSE(mesh.fileNormals);
}

INSTANTIATE_TEST_SUITE_P(Files, MeshReaderDeclineTest,
                         ::testing::Range<std::size_t>(0, std::size(kDeclined)),
                         [](const auto& info) { return std::string(kDeclined[info.param].name); });

TEST_F(MeshReaderTest, DeclinesWhatIsNoFile) {
  ReadMesh mesh;
  EXPECT_EQ(StlReader::Read(PathOf("missing.stl"), kColour, mesh), ReadResult::kDeclined);
  EXPECT_EQ(ObjReader::Read(PathOf("missing.obj"), kColour, mesh), ReadResult::kDeclined);
  // POSIX systems let a folder be opened for reading, so this may fail at a later step than a
  // missing file does.
  EXPECT_EQ(ObjReader::Read(folder_.string(), kColour, mesh), ReadResult::kDeclined);
}

// Every cut of a good file is read whole or declined, never read out of bounds (the sanitizer
// build watches).
TEST_F(MeshReaderTest, CutFilesAreReadWholeOrDeclined) {
  std::string obj = kSquare;
  obj.append(kTexture).append(kNormals).append("f 1/1/1 2/2/1 3/3/2 4/1/2\n");
  for (const auto& [file, content] :
       {std::pair<const char*, std::string>{"cut.stl", BinaryStl("cut", kFacets)},
        {"cut.stl", AsciiStl("cut")},
        {"cut.obj", obj}}) {
    // Runs from the empty file to one byte short of the whole. Some cuts may still be well formed,
    // such as the OBJ's face line ending after its third corner, so either result is accepted.
    for (std::size_t size = 0; size < content.size(); ++size) {
      ReadMesh mesh;
      if (ReadAny(Write(file, content.substr(0, size)), mesh) == ReadResult::kDeclined) {
        EXPECT_TRUE(mesh.vertices.empty() && mesh.indices.empty()) << file << " cut at " << size;
        continue;
      }
      // Called for its own checks of index range, colour and texture; the corners are not needed.
      MeshCorners(mesh);
    }
  }
}

}  // namespace

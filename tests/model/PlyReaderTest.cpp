// The PLY reader of the build without the general importer (the web page's): ASCII and binary
// of both byte orders give the same scene, as the importer reads it; colours, polygons, point
// clouds and the damaged files' one-line errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "model/ModelLoader.h"
#include "model/PlyReader.h"

namespace {

using nuvhost::model::ModelLoader;
using nuvhost::model::PlyReader;
using nuvhost::model::Scene;

// A square of four coloured vertices as one quad face, and a triangle, far from the origin.
const float kPositions[5][3] = {{10, 0, 0}, {11, 0, 0}, {11, 1, 0}, {10, 1, 0}, {10, 0, 1}};
// One RGB byte triple for each position. Only the first vertex is pure red, which the colour check
// in the first test relies on.
const unsigned char kColours[5][3] = {
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}};

// The body must follow the order declared here: five vertices of 15 bytes in binary (three floats,
// three bytes), two faces, then one edge. The edge element stands for data that is no vertex or
// face, which a reader has to get past.
std::string Header(const std::string& format) {
  return "ply\nformat " + format +
         " 1.0\ncomment made by a test\nelement vertex 5\nproperty float x\nproperty float y\n"
         "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
         "element face 2\nproperty list uchar int vertex_indices\nelement edge 1\n"
         "property int vertex1\nproperty int vertex2\nend_header\n";
}

// Appends the value's bytes as they lie in memory, reversed for big-endian, so the host is taken
// to be little-endian. T sets how many bytes are written and must match the type the header
// declares.
template <typename T>
void Put(std::string& out, T value, bool big) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  if (big) std::reverse(bytes, bytes + sizeof(T));
  out.append(bytes, sizeof(T));
}

// The same scene as Ascii(), packed without separators.
std::string Binary(bool big) {
  std::string out = Header(big ? "binary_big_endian" : "binary_little_endian");
  for (int v = 0; v < 5; ++v) {
    for (float c : kPositions[v]) Put(out, c, big);
    // Single bytes have no byte order, so the colours and the list counts below skip Put.
    for (unsigned char c : kColours[v]) out.push_back(static_cast<char>(c));
  }
  // A face is a uchar count and then that many ints: 1 + 4 * 4 = 17 bytes for the quad, 13 for the
  // triangle.
  out.push_back(4);
  for (int i : {0, 1, 2, 3}) Put(out, static_cast<std::int32_t>(i), big);
  out.push_back(3);
  for (int i : {0, 4, 1}) Put(out, static_cast<std::int32_t>(i), big);
  // The one edge the header declares, as two ints.
  Put(out, static_cast<std::int32_t>(0), big);
  Put(out, static_cast<std::int32_t>(1), big);
  return out;
}

std::string Ascii() {
  std::string out = Header("ascii");
  // The colours are promoted to int by to_string, so 255 is written as digits and not as a
  // character.
  for (int v = 0; v < 5; ++v)
    out += std::to_string(kPositions[v][0]) + " " + std::to_string(kPositions[v][1]) + " " +
           std::to_string(kPositions[v][2]) + " " + std::to_string(kColours[v][0]) + " " +
           std::to_string(kColours[v][1]) + " " + std::to_string(kColours[v][2]) + "\n";
  return out + "4 0 1 2 3\n3 0 4 1\n0 1\n";
}

class PlyReaderTest : public TempFolder {};

TEST_F(PlyReaderTest, AsciiAndBothByteOrdersReadAsTheImporterReadsThem) {
  const std::string files[] = {Write("a.ply", Ascii()), Write("l.ply", Binary(false)),
                               Write("b.ply", Binary(true))};
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    Scene scene, imported;
    std::string error;
    ASSERT_TRUE(PlyReader::Read(path, scene, error)) << error;
    ASSERT_TRUE(ModelLoader::Load(path, imported, error)) << error;
    // The quad splits into two triangles, and the triangle makes three.
    EXPECT_EQ(scene.TriangleCount(), 3u);
    EXPECT_EQ(scene.TriangleCount(), imported.TriangleCount());
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(scene.Min()[axis], imported.Min()[axis], 1e-5f);
      EXPECT_NEAR(scene.Max()[axis], imported.Max()[axis], 1e-5f);
    }
    // The file's x runs from 10 to 11, so without centring this would be 10.5.
    EXPECT_NEAR(scene.Centre().x, 0.0f, 1e-5f);
    // The vertex colours, as bytes over 255: a red corner is there.
    bool red = false;
    for (std::size_t i = 0; i < scene.TriangleCount() * 3; ++i) {
      const auto& c = scene.Corner(i);
      // Exact comparison holds, as 255 / 255 is 1 and 0 / 255 is 0.
      red |= c.colour[0] == 1.f && c.colour[1] == 0.f && c.colour[2] == 0.f;
    }
    EXPECT_TRUE(red);
  }
}

TEST_F(PlyReaderTest, VerticesWithoutFacesAreAPointCloud) {
  // The coordinates are doubles here, unlike the floats of Header, and no face element is
  // declared.
  const std::string path =
      Write("cloud.ply",
            "ply\nformat ascii 1.0\nelement vertex 3\nproperty double x\n"
            "property double y\nproperty double z\nend_header\n0 0 0\n1 0 0\n0 2 0\n");
  Scene scene;
  std::string error;
  ASSERT_TRUE(PlyReader::Read(path, scene, error)) << error;
  EXPECT_EQ(scene.TriangleCount(), 0u);
  EXPECT_EQ(scene.Points().size(), 3u);
}

TEST_F(PlyReaderTest, DamagedFilesAreOneLineNamingTheFault) {
  struct Case {
    const char* text;
    const char* says;
  };
  // Each text breaks one thing. The second ASCII vertex lacks its z, and the binary body has 3
  // bytes where two vertices need 24.
  const Case cases[] = {
      {"solid x\n", "not a PLY file"},
      {"ply\nformat ascii 1.0\nelement vertex 1\n", "the header has no end_header"},
      {"ply\nformat ebcdic 1.0\nend_header\n", "format ebcdic is not ascii or binary"},
      {"ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\n"
       "property float z\nend_header\n0 0 0\n1 1\n",
       "not a number"},
      {"ply\nformat binary_little_endian 1.0\nelement vertex 2\nproperty float x\n"
       "property float y\nproperty float z\nend_header\nabc",
       "the body ends before its elements do"},
      {"ply\nformat ascii 1.0\nelement vertex 1\nproperty quad x\nend_header\n", "unknown type"},
  };
  for (const Case& c : cases) {
    const std::string path = Write("bad.ply", c.text);
    Scene scene;
    std::string error;
    EXPECT_FALSE(PlyReader::Read(path, scene, error)) << c.text;
    // rfind from position 0 matches only at the start, so the message must begin with the path.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

}  // namespace

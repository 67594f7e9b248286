// The OBJ reader of the build without the general importer (the web page's): materials' colours
// and textures, polygons, normals, centring and the errors, against what the importer reads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <tuple>

#include "TempFolder.h"
#include "model/ModelLoader.h"
#include "model/ObjMaterialReader.h"

namespace {

using nuvhost::model::ModelLoader;
using nuvhost::model::ObjMaterialReader;
using nuvhost::model::Scene;

class ObjMaterialReaderTest : public TempFolder {
 protected:
  // A 2x2 image as a binary PPM, which the texture reader takes.
  void WriteImage(const std::string& name) {
    Write(name, std::string("P6\n2 2\n255\n") + std::string(12, '\x80'));
  }
  // A unit square (a quad) in the red material, a triangle in the textured one, a triangle
  // with no material; the square far from the origin, so that centring shows.
  std::string WriteModel(const std::string& texture) {
    Write("m.mtl", "newmtl red\nKd 1 0 0\nnewmtl pic\nKd 0.5 0.5 0.5\nmap_Kd " + texture + "\n");
    return Write("m.obj",
                 "mtllib m.mtl\n"
                 "v 100 0 0\nv 101 0 0\nv 101 1 0\nv 100 1 0\n"
                 "vt 0 0\nvt 1 0\nvt 1 1\n"
                 "usemtl red\nf 1 2 3 4\n"
                 "usemtl pic\nf 1/1 2/2 3/3\n"
                 "usemtl\nf 1 3 4\n");
  }
};

TEST_F(ObjMaterialReaderTest, ReadsColoursTexturesAndPolygonsCentred) {
  WriteImage("pic.ppm");
  const std::string path = WriteModel("pic.ppm");
  Scene scene;
  std::string error, warning;
  ASSERT_TRUE(ObjMaterialReader::Read(path, scene, error, &warning, 2048)) << error;
  EXPECT_EQ(warning, "");
  EXPECT_EQ(scene.TriangleCount(), 4u);  // the quad as two, and two more
  ASSERT_EQ(scene.Textures().size(), 1u);
  EXPECT_EQ(scene.Textures()[0].width, 2);
  std::set<std::tuple<float, float, float, int>> looks;
  for (std::size_t i = 0; i < scene.TriangleCount() * 3; ++i) {
    const auto& c = scene.Corner(i);
    looks.insert({c.colour[0], c.colour[1], c.colour[2], c.texture});
    EXPECT_NEAR(c.normal[2], 1.0f, 1e-5f) << "normals from the winding, facing +Z";
  }
  // Red, the textured grey, the neutral colour of no material.
  EXPECT_EQ(looks.size(), 3u);
  EXPECT_TRUE(looks.count({1.f, 0.f, 0.f, -1}));
  EXPECT_TRUE(looks.count({0.5f, 0.5f, 0.5f, 0}));
  EXPECT_NEAR(scene.Centre().x, 0.0f, 1e-5f);
  EXPECT_EQ(scene.UpAxis(), 1);

  // What the general importer reads of the same file: as many triangles, within the same bounds.
  Scene imported;
  ASSERT_TRUE(ModelLoader::Load(path, imported, error)) << error;
  EXPECT_EQ(imported.TriangleCount(), scene.TriangleCount());
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(imported.Min()[axis], scene.Min()[axis], 1e-5f);
    EXPECT_NEAR(imported.Max()[axis], scene.Max()[axis], 1e-5f);
  }
}

TEST_F(ObjMaterialReaderTest, TextureThatCannotBeReadIsNamedAndLeavesTheColour) {
  Write("broken.png", "not an image");
  for (const std::string& texture : {std::string("missing.png"), std::string("broken.png")}) {
    const std::string path = WriteModel(texture);
    Scene scene;
    std::string error, warning;
    ASSERT_TRUE(ObjMaterialReader::Read(path, scene, error, &warning, 2048)) << error;
    const std::string expected = path + ": textures not read: ";
    EXPECT_EQ(warning.rfind(expected + texture, 0), 0u) << warning;
    EXPECT_TRUE(scene.Textures().empty());
    for (std::size_t i = 0; i < scene.TriangleCount() * 3; ++i)
      EXPECT_EQ(scene.Corner(i).texture, -1);
  }
}

TEST_F(ObjMaterialReaderTest, FileWithNothingToShowOrNoneAtAllIsOneLineNamingIt) {
  const std::string empty = Write("empty.obj", "# nothing\nv 0 0 0\n");
  Scene scene;
  std::string error;
  EXPECT_FALSE(ObjMaterialReader::Read(empty, scene, error, nullptr, 2048));
  EXPECT_EQ(error.rfind(empty + ": the model has nothing to show", 0), 0u) << error;
  EXPECT_FALSE(ObjMaterialReader::Read(PathOf("absent.obj"), scene, error, nullptr, 2048));
  EXPECT_EQ(error, PathOf("absent.obj") + ": no such file");
  // A FIFO nobody writes to, as the model or as its material file, would hold the reader.
  ASSERT_EQ(::mkfifo(PathOf("fifo.obj").c_str(), 0600), 0);
  EXPECT_FALSE(ObjMaterialReader::Read(PathOf("fifo.obj"), scene, error, nullptr, 2048));
  EXPECT_EQ(error, PathOf("fifo.obj") + ": is not a regular file");
  ASSERT_EQ(::mkfifo(PathOf("fifo.mtl").c_str(), 0600), 0);
  const std::string named =
      Write("named.obj", "mtllib fifo.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n");
  EXPECT_TRUE(ObjMaterialReader::Read(named, scene, error, nullptr, 2048)) << error;
  EXPECT_EQ(scene.TriangleCount(), 1u);
}

// Skin weights are passed over, whatever their joints and line ends: the parser would take a
// joint beyond an int into one.
TEST_F(ObjMaterialReaderTest, SkinWeightsArePassedOver) {
  const std::string path = Write("weights.obj",
                                 "v 0 0 0\nv 1 0 0\nv 0 1 0\n  vw 0 22222222222222221 0.5\n"
                                 "vw\t1 3e30 1\rvw 2 1e300 1\r\nf 1 2 3\n");
  Scene scene;
  std::string error;
  ASSERT_TRUE(ObjMaterialReader::Read(path, scene, error, nullptr, 2048)) << error;
  EXPECT_EQ(scene.TriangleCount(), 1u);
}

}  // namespace

// Where the texture files a model names are found: as written, with backslashes as slashes,
// regardless of case, by file name in the model's folder, and nowhere else; and the texture
// coordinates a Collada material names by the number of their set in the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "encode/PngFrameWriter.h"
#include "model/ModelLoader.h"
#include "model/TexturePath.h"

namespace {

namespace fs = std::filesystem;

using nuvhost::encode::PngFrameWriter;
using nuvhost::model::ModelLoader;
using nuvhost::model::Scene;
using nuvhost::model::TexturePath;
using nuvhost::model::Vertex;

// The model's folder is model/ in the test's folder; ROOT stands for the test's folder.
const struct {
  const char* name;
  const char* written;
  std::vector<const char*> files;  // made in the test's folder; a folder where the name ends in /
  const char* found;               // the file found, in the test's folder; "" for none
} cases[] = {
    {"AsWritten", "tex.png", {"model/tex.png"}, "model/tex.png"},
    {"Backslashes", "sub\\tex.png", {"model/sub/tex.png"}, "model/sub/tex.png"},
    {"BackslashInANameHeldAsWritten",
     "sub\\tex.png",
     {"model/sub\\tex.png", "model/sub/tex.png"},
     "model/sub\\tex.png"},
    {"OtherCase", "SUB\\Tex.PNG", {"model/sub/tex.png"}, "model/sub/tex.png"},
    {"ExactCaseFirst", "Tex.png", {"model/tex.png", "model/Tex.png"}, "model/Tex.png"},
    {"OtherCaseFirstInNameOrder", "TEX.png", {"model/tex.png", "model/Tex.png"}, "model/Tex.png"},
    {"AbsolutePath", "ROOT/images/tex.png", {"images/tex.png"}, "images/tex.png"},
    {"UpFromTheModel", "../images/tex.png", {"images/tex.png"}, "images/tex.png"},
    {"UpFromTheModelInOtherCase", "..\\IMAGES\\Tex.png", {"images/tex.png"}, "images/tex.png"},
    {"WindowsPathByFileName",
     R"(C:\Users\me\Textures\tex.png)",
     {"model/tex.png"},
     "model/tex.png"},
    {"AbsolutePathElsewhereByFileName",
     "/nowhere/at/all/Tex.PNG",
     {"model/tex.png"},
     "model/tex.png"},
    {"FileUri", "file://ROOT/images/my%20tex.png", {"images/my tex.png"}, "images/my tex.png"},
    {"FileUriOfLocalhost",
     "file://localhostROOT/images/tex.png",
     {"images/tex.png"},
     "images/tex.png"},
    {"FileUriRelative", "file://..\\images\\tex.png", {"images/tex.png"}, "images/tex.png"},
    {"FileUriOfAWindowsDrive", "file:///C:/art/tex.png", {"model/tex.png"}, "model/tex.png"},
    {"PercentEscapes", "my%20tex.png", {"model/my tex.png"}, "model/my tex.png"},
    {"PercentAsWrittenFirst", "a%20b.png", {"model/a b.png", "model/a%20b.png"}, "model/a%20b.png"},
    {"NoOtherFolderSearched", "tex.png", {"images/tex.png", "model/sub/tex.png"}, ""},
    {"NoFolderTakenForAFile", "tex.png", {"model/tex.png/"}, ""},
    {"NoFileNamedByDots", "sub/..", {"model/sub/"}, ""},
    {"EscapedNul", "tex%00.png", {"model/tex.png"}, ""},
};

class TexturePathCases : public TempFolder, public ::testing::WithParamInterface<int> {};

TEST_P(TexturePathCases, FindsWhatTheModelNamesAndNothingElse) {
  const auto& c = cases[GetParam()];
  fs::create_directory(folder_ / "model");
  for (const std::string file : c.files) {
    if (file.back() == '/') {
      fs::create_directories(folder_ / file);
    } else {
      fs::create_directories((folder_ / file).parent_path());
      Write(file, "image");
    }
  }
  std::string written = c.written;
  if (const auto root = written.find("ROOT"); root != std::string::npos)
    written.replace(root, 4, folder_.string());
  const auto found = TexturePath::Find(written, folder_ / "model");
  if (*c.found == '\0') {
    EXPECT_FALSE(found) << found->string();
    return;
  }
  ASSERT_TRUE(found);
  // The same file, and by its own name (not another case of it).
  EXPECT_TRUE(fs::equivalent(*found, folder_ / c.found)) << found->string();
  EXPECT_EQ(found->filename(), fs::path(c.found).filename());
}

INSTANTIATE_TEST_SUITE_P(Names, TexturePathCases,
                         ::testing::Range(0, static_cast<int>(std::size(cases))),
                         [](const auto& info) { return std::string(cases[info.param].name); });

// A Collada square with texture coordinates in the given sets of the file (set s has the
// coordinates 0 to 1 times s + 1, so that each set is told by its values), its material's
// texture the image `image` bound to the set `bound` (through a channel of that number, as
// exporters name them).
std::string ColladaSquare(const std::vector<int>& sets, int bound, const std::string& image) {
  std::string sources, inputs;
  for (const int set : sets) {
    const std::string id = "uvs" + std::to_string(set), k = std::to_string(set + 1);
    sources.append(R"(<source id=")").append(id).append(R"("><float_array id=")").append(id);
    sources.append(R"(-array" count="8">0 0 )").append(k).append(" 0 ").append(k).append(" ");
    sources.append(k).append(" 0 ").append(k);
    sources.append(R"(</float_array><technique_common><accessor source="#)").append(id);
    sources.append(R"(-array" count="4" stride="2"><param name="S" type="float"/>
               <param name="T" type="float"/></accessor></technique_common></source>)");
    inputs.append(R"(<input semantic="TEXCOORD" source="#)").append(id);
    inputs.append(R"(" offset="0" set=")").append(std::to_string(set)).append(R"("/>)");
  }
  return R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit meter="1"/><up_axis>Y_UP</up_axis></asset>
  <library_images><image id="picture"><init_from>)" +
         image + R"(</init_from></image></library_images>
  <library_effects><effect id="paint"><profile_COMMON>
    <newparam sid="surface"><surface type="2D"><init_from>picture</init_from></surface></newparam>
    <newparam sid="sampler"><sampler2D><source>surface</source></sampler2D></newparam>
    <technique sid="common"><lambert><diffuse><texture texture="sampler" texcoord="CHANNEL)" +
         std::to_string(bound) + R"("/>
    </diffuse></lambert></technique>
  </profile_COMMON></effect></library_effects>
  <library_materials><material id="paint-material"><instance_effect url="#paint"/></material>
  </library_materials>
  <library_geometries><geometry id="square"><mesh>
    <source id="positions"><float_array id="positions-array" count="12">-1 -1 0 1 -1 0 1 1 0 -1 1 0
      </float_array><technique_common><accessor source="#positions-array" count="4" stride="3">
        <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
      </accessor></technique_common></source>)" +
         sources + R"(
    <vertices id="square-vertices"><input semantic="POSITION" source="#positions"/></vertices>
    <triangles material="paint" count="2">
      <input semantic="VERTEX" source="#square-vertices" offset="0"/>)" +
         inputs + R"(
      <p>0 1 2 0 2 3</p>
    </triangles>
  </mesh></geometry></library_geometries>
  <library_visual_scenes><visual_scene id="scene"><node id="node">
    <instance_geometry url="#square"><bind_material><technique_common>
      <instance_material symbol="paint" target="#paint-material">
        <bind_vertex_input semantic="CHANNEL)" +
         std::to_string(bound) + R"(" input_semantic="TEXCOORD" input_set=")" +
         std::to_string(bound) + R"("/>
      </instance_material>
    </technique_common></bind_material></instance_geometry>
  </node></visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";
}

class ColladaTexture : public TempFolder {
 protected:
  // The square of ColladaSquare read from collada/square.dae, its image in images/.
  Scene Load(const std::vector<int>& sets, int bound, const std::string& image,
             std::string& warning) {
    fs::create_directories(folder_ / "images");
    fs::create_directories(folder_ / "collada");
    PngFrameWriter png((folder_ / "images").string(), 2, 2);
    EXPECT_TRUE(png.AddFrame(std::vector<std::uint8_t>(16, 200))) << png.Error();
    const std::string path = Write("collada/square.dae", ColladaSquare(sets, bound, image));
    Scene scene;
    std::string error;
    EXPECT_TRUE(ModelLoader::Load(path, scene, error, &warning)) << error;
    return scene;
  }

  // The largest texture coordinate of the scene's corners that take its texture; 0 for none.
  static float LargestUv(const Scene& scene) {
    float largest = 0;
    for (const Vertex& v : scene.Vertices())
      if (v.texture == 0) largest = std::max({largest, v.uv[0], v.uv[1]});
    return largest;
  }
};

// The importer keeps only the sets a mesh has, in their order: a material bound to set 1 of a
// file whose only set is 1 takes the mesh's first, and of a file with sets 0 and 1 its second.
TEST_F(ColladaTexture, TakesTheSetItsMaterialNames) {
  const struct {
    std::vector<int> sets;
    int bound;
    float largest;  // set s gives s + 1
  } bindings[] = {{{0}, 0, 1.0f}, {{1}, 1, 2.0f}, {{0, 1}, 1, 2.0f}, {{0, 1}, 0, 1.0f}};
  for (const auto& b : bindings) {
    SCOPED_TRACE("sets " + std::to_string(b.sets.size()) + ", bound to " + std::to_string(b.bound));
    std::string warning;
    const Scene scene = Load(b.sets, b.bound, "./../images/frame_00000.png", warning);
    EXPECT_EQ(warning, "");
    ASSERT_EQ(scene.Textures().size(), 1u);
    EXPECT_TRUE(std::all_of(scene.Vertices().begin(), scene.Vertices().end(),
                            [](const Vertex& v) { return v.texture == 0; }));
    EXPECT_EQ(LargestUv(scene), b.largest);
  }
}

// Named from another machine, in another case and with backslashes, the file is found; a file
// that is nowhere is told.
TEST_F(ColladaTexture, FindsItsFileOrSaysItIsMissing) {
  std::string warning;
  const Scene found = Load({1}, 1, "..\\IMAGES\\Frame_00000.PNG", warning);
  EXPECT_EQ(warning, "");
  EXPECT_EQ(found.Textures().size(), 1u);

  const Scene missing = Load({1}, 1, "../images/gone.png", warning);
  EXPECT_TRUE(missing.Textures().empty());
  EXPECT_EQ(warning, PathOf("collada/square.dae") +
                         ": cannot read the texture ../images/gone.png (no such file); drawn in "
                         "the material's colour instead");
}

}  // namespace

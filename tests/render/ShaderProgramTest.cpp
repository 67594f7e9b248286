#include <GL/osmesa.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/GlFunctions.h"
#include "render/LeakCheck.h"
#include "render/ShaderProgram.h"
#include "render/ShaderSources.h"

namespace {

using nuvhost::render::GlFunctions;
using nuvhost::render::ShaderProgram;
using nuvhost::render::ShaderSources;
using Dialect = ShaderProgram::Dialect;

void* Proc(const char* name) {
  return reinterpret_cast<void*>(OSMesaGetProcAddress(name));
}

// A current off-screen 3.3 core context of its own, with the entry points.
class ShaderPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    const int attributes[] = {OSMESA_FORMAT,
                              OSMESA_RGBA,
                              OSMESA_PROFILE,
                              OSMESA_CORE_PROFILE,
                              OSMESA_CONTEXT_MAJOR_VERSION,
                              3,
                              OSMESA_CONTEXT_MINOR_VERSION,
                              3,
                              0};
    {
      // Mesa keeps a small table of its making after the context goes (as the renderer says).
#ifdef NUV_LEAK_CHECKED
      __lsan::ScopedDisabler creating;
#endif
      context_ = OSMesaCreateContextAttribs(attributes, nullptr);
    }
    ASSERT_NE(context_, nullptr);
    ASSERT_TRUE(OSMesaMakeCurrent(context_, buffer_.data(), GL_UNSIGNED_BYTE, 4, 4));
    std::string missing;
    ASSERT_TRUE(gl_.Load(Proc, missing)) << missing;
  }
  void TearDown() override {
    if (context_ != nullptr) OSMesaDestroyContext(context_);
  }
  std::unique_ptr<ShaderProgram> Build(Dialect dialect, const std::vector<std::string_view>& vertex,
                                       const std::vector<std::string_view>& fragment,
                                       std::string& error, std::string_view defines = {}) {
    auto pieces = [](const std::vector<std::string_view>& names) {
      std::vector<ShaderProgram::Piece> out;
      out.reserve(names.size());
      for (const std::string_view name : names) out.push_back({name, ShaderSources::Find(name)});
      return out;
    };
    return ShaderProgram::Build(gl_, dialect, pieces(vertex), pieces(fragment), error, defines);
  }

  OSMesaContext context_ = nullptr;
  std::vector<unsigned char> buffer_ = std::vector<unsigned char>(4 * 4 * 4);
  GlFunctions gl_;
};

// Every program the renderer makes, in each of its variants, compiles and links both as GL 3.3
// core and as GLSL ES 3.00 (which a desktop GL with ES 3 compatibility also takes): what works
// here works on a web page's WebGL2.
TEST_F(ShaderPrograms, BuildForDesktopAndWebAlike) {
  // The #define lines of a variant, from its names less the prefix.
  const auto variant = [](std::initializer_list<const char*> names) {
    std::string lines;
    for (const char* name : names) lines += std::string("#define NUV_") + name + "\n";
    return lines;
  };
  const struct {
    std::vector<std::string_view> vertex, fragment;
    std::vector<std::string> defines;
  } programs[] = {
      {{"colour.glsl", "tonemap.glsl", "lights.glsl", "environment.glsl", "surface.vert"},
       {"colour.glsl", "tonemap.glsl", "lights.glsl", "material.glsl", "environment.glsl",
        "surface.frag"},
       {variant({}),
        variant({"TEXTURED", "BASE_MAP"}),
        variant({"CORNER_LIGHT"}),
        variant({"TEXTURED", "BASE_MAP", "CORNER_LIGHT", "EMISSIVE_MAP", "BLEND"}),
        variant({"UNLIT", "TONE_NONE"}),
        variant({"TEXTURED", "BASE_MAP", "UNLIT", "MASK"}),
        variant({"ENVIRONMENT", "TONE_ACES"}),
        variant({"ENVIRONMENT", "CORNER_LIGHT"}),
        variant({"ENVIRONMENT", "CORNER_LIGHT", "TEXTURED", "BASE_MAP"}),
        variant({"ENVIRONMENT", "TEXTURED", "BASE_MAP", "METAL_ROUGH_MAP", "NORMAL_MAP",
                 "EYE_POSITION", "OCCLUSION_MAP", "EMISSIVE_MAP", "MASK"}),
        variant({"ENVIRONMENT", "TEXTURED", "NORMAL_MAP", "EYE_POSITION", "TANGENTS"}),
        variant({"CLEARCOAT"}),
        variant({"CLEARCOAT", "CORNER_LIGHT"}),
        variant({"CLEARCOAT", "ENVIRONMENT", "NORMAL_MAP", "EYE_POSITION", "TEXTURED"}),
        variant({"CLEARCOAT", "TEXTURED", "CLEARCOAT_MAP", "CLEARCOAT_ROUGH_MAP"}),
        variant({"CLEARCOAT", "ENVIRONMENT", "CORNER_LIGHT"}),
        variant({"TRANSMIT", "EYE_POSITION", "MASK"}),
        variant({"TRANSMIT", "EYE_POSITION", "TEXTURED", "BASE_MAP", "BLEND"}),
        variant({"TRANSMIT", "ENVIRONMENT", "EYE_POSITION", "TEXTURED", "THICKNESS_MAP"}),
        variant({"TRANSMIT", "ENVIRONMENT", "EYE_POSITION", "CLEARCOAT", "METAL_ROUGH_MAP",
                 "TEXTURED", "CLEARCOAT_MAP", "CLEARCOAT_ROUGH_MAP", "CLEARCOAT_NORMAL_MAP",
                 "TANGENTS"}),
        variant({"TRANSMIT", "UNLIT", "EYE_POSITION"})}},
      {{"colour.glsl", "overlay.vert"}, {"colour.glsl", "overlay.frag"}, {""}},
      {{"colour.glsl", "point.vert"}, {"colour.glsl", "overlay.frag"}, {""}},
      {{"grid.vert"}, {"grid.frag"}, {""}},
      {{"gizmo.vert"}, {"gizmo.frag"}, {""}},
      {{"shadow_capture.vert"}, {"shadow_capture.frag"}, {""}},
      {{"shadow_blur.vert"}, {"shadow_blur.frag"}, {""}},
      {{"shadow_ground.vert"}, {"shadow_ground.frag"}, {""}},
  };
  int built = 0;
  for (const Dialect dialect : {Dialect::Gl33Core, Dialect::Es300}) {
    for (const auto& program : programs) {
      for (const std::string_view defines : program.defines) {
        SCOPED_TRACE(std::string(program.vertex.back()) + " " + std::string(defines) +
                     (dialect == Dialect::Es300 ? " (ES)" : ""));
        std::string error;
        EXPECT_TRUE(Build(dialect, program.vertex, program.fragment, error, defines)) << error;
        ++built;
      }
    }
  }
  EXPECT_EQ(built, 56);
  // Every built-in file is one of these.
  for (const ShaderSources::File& file : ShaderSources::All()) {
    bool used = false;
    for (const auto& program : programs) {
      for (const auto* names : {&program.vertex, &program.fragment})
        for (const std::string_view name : *names) used = used || name == file.name;
    }
    EXPECT_TRUE(used) << file.name << " is built in but no program here uses it";
  }
}

// A shader that does not compile says so in one line: the file at fault and the line in it,
// then the first line of the GL's log, whichever piece the fault is in.
TEST_F(ShaderPrograms, FailToCompileInOneLineNamingTheFile) {
  const std::string_view broken = "// fine\nvec3 Broken() { return undeclaredThing; }\n";
  const struct {
    std::vector<ShaderProgram::Piece> fragment;
    std::string_view file;
  } cases[] = {
      {{{"colour.glsl", ShaderSources::Find("colour.glsl")}, {"broken.frag", broken}},
       "broken.frag:2"},
      {{{"broken.glsl", broken}, {"overlay.frag", ShaderSources::Find("overlay.frag")}},
       "broken.glsl:2"},
  };
  for (const auto& c : cases) {
    std::string error;
    const std::vector<ShaderProgram::Piece> vertex = {
        {"colour.glsl", ShaderSources::Find("colour.glsl")},
        {"overlay.vert", ShaderSources::Find("overlay.vert")}};
    EXPECT_FALSE(ShaderProgram::Build(gl_, Dialect::Gl33Core, vertex, c.fragment, error));
    EXPECT_EQ(error.rfind(std::string(c.file) + ": does not compile: ", 0), 0u) << error;
    EXPECT_NE(error.find("undeclaredThing"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  // A program without a fragment shader's main does not link, and says which files it had.
  std::string error;
  EXPECT_FALSE(Build(Dialect::Gl33Core, {"colour.glsl", "point.vert"}, {"colour.glsl"}, error));
  EXPECT_EQ(error.rfind("point.vert with colour.glsl: do not link: ", 0), 0u) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

}  // namespace

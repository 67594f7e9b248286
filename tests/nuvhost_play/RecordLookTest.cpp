// What a recording's options change: the run's settings, which stay out of the stored ones
// unless asked, the background (transparent in GIF and PNG frames) and the framing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <utility>

#include "ChildProcess.h"
#include "PlayFixture.h"
#include "ScaledGlobe.h"
#include "player/ViewScene.h"
#include "render/BuiltinScene.h"

namespace nuvhost {
namespace {

class RecordLook : public PlayFixture {
 protected:
  std::string Settings() const { return Read(PathOf("settings/RenderingOptionsSettings.toml")); }

  // nuvhost as a child process, as a user runs it one run after another: what the module keeps
  // in memory goes with each run. Standard error in `err`.
  int RunProcess(std::vector<std::string> words, std::string& err) const {
    words.insert(words.begin(), NUVHOST_BINARY);
    words.insert(words.end(), {"--settings-dir", SettingsDir(), "--modules", NUVHOST_MODULE_DIR});
    const int status = WaitChild(StartChild(std::move(words), "", PathOf("child.err")));
    err = Read(PathOf("child.err"));
    return status;
  }
};

TEST_F(RecordLook, RunOptionsLeaveTheStoredSettingsAsTheyWereUnlessSaved) {
  std::string err;
  ASSERT_EQ(RunProcess({"record", "-o", PathOf("a.gif"), "--size", "32x24", "--duration", "1",
                        "--angle", "180", "--save-settings"},
                       err),
            0)
      << err;
  const std::string stored = Settings();
  ASSERT_NE(stored.find("TurntableAngleValue = 180"), std::string::npos) << stored;
  ASSERT_NE(stored.find("TurntableDurationValue = 1"), std::string::npos) << stored;

  ASSERT_EQ(RunProcess({"record", "-o", PathOf("b.gif"), "--size", "32x24", "--duration", "2",
                        "--angle", "90", "--ccw", "--mode", "turntable", "--loop", "bounce"},
                       err),
            0)
      << err;
  EXPECT_EQ(Settings(), stored) << "byte for byte";
  // The next plain run turns as stored: 180 degrees in 1 s.
  ASSERT_EQ(RunProcess({"record", "-o", PathOf("c.gif"), "--size", "32x24"}, err), 0) << err;
  EXPECT_EQ(ReadGif(PathOf("c.gif")).delays.size(), 30u);
  EXPECT_EQ(Settings(), stored);
}

TEST_F(RecordLook, TransparentBackgroundHasAlphaZeroAtTheCorners) {
  std::string err;
  ASSERT_EQ(Run({"record", "-o", PathOf("frames/"), "--size", "64x48", "--duration", "1",
                 "--background", "transparent"},
                &err),
            0)
      << err;
  const Png first = ReadPng(PathOf("frames/frame_00000.png"));
  ASSERT_EQ(first.width, 64);
  EXPECT_EQ(first.rgba[3], 0);
  EXPECT_EQ(first.rgba[63 * 4 + 3], 0);
  EXPECT_EQ(first.rgba[(24 * 64 + 32) * 4 + 3], 255) << "the object is opaque";

  ASSERT_EQ(Run({"record", "-o", PathOf("clear.gif"), "--size", "64x48", "--duration", "1",
                 "--background", "transparent"},
                &err),
            0)
      << err;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(PathOf("clear.gif").c_str(), &error);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  ASSERT_EQ(gif->ImageCount, 29);
  for (int i : {0, gif->ImageCount - 1}) {
    GraphicsControlBlock control;
    ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
    EXPECT_EQ(control.DisposalMode, DISPOSE_BACKGROUND) << "no frame shows through the next";
    ASSERT_NE(control.TransparentColor, NO_TRANSPARENT_COLOR);
    const GifByteType* pixels = gif->SavedImages[i].RasterBits;
    EXPECT_EQ(pixels[0], control.TransparentColor);
    EXPECT_EQ(pixels[63], control.TransparentColor);
    EXPECT_NE(pixels[24 * 64 + 32], control.TransparentColor);
  }
  DGifCloseFile(gif, &error);
}

TEST_F(RecordLook, BackgroundColourFillsTheCorners) {
  std::string err;
  ASSERT_EQ(Run({"record", "-o", PathOf("red/"), "--size", "64x48", "--duration", "1",
                 "--background", "#ff0000", "--msaa", "1"},
                &err),
            0)
      << err;
  const Png first = ReadPng(PathOf("red/frame_00000.png"));
  ASSERT_EQ(first.width, 64);
  EXPECT_EQ(std::vector<std::uint8_t>(first.rgba.begin(), first.rgba.begin() + 4),
            (std::vector<std::uint8_t>{255, 0, 0, 255}));
}

// A recording shows a model alike in every unit: the globe in kilometres and in metres, and
// from micrometres to gigametres against its size in units of one (a power of ten apart, so that
// the grid falls alike too).
TEST_F(RecordLook, AModelLooksTheSameInEveryUnit) {
  auto first = [&](double radius) {
    const std::string name = "globe" + std::to_string(radius);
    const std::string model = Write(name + ".obj", nuvtestsupport::ScaledGlobeObj(radius));
    std::string err;
    EXPECT_EQ(Run({"record", model, "-o", PathOf(name + "/"), "--size", "160x120", "--duration",
                   "1", "--msaa", "1"},
                  &err),
              0)
        << err;
    EXPECT_EQ(err, "");
    return ReadPng(PathOf(name + "/frame_00000.png"));
  };
  for (const auto& [radius, reference] :
       {std::pair{6.371e6, 6371.0}, std::pair{1e-6, 1.0}, std::pair{1e9, 1.0}}) {
    const Png expected = first(reference), got = first(radius);
    ASSERT_EQ(got.width, 160) << radius;
    ASSERT_EQ(expected.width, 160);
    // The globe in the middle, lit, on the background of the corner.
    const std::size_t middle = (60 * 160 + 80) * 4;
    EXPECT_GT(expected.rgba[middle], expected.rgba[0] + 60) << "the globe is in view";
    EXPECT_LT(nuvtestsupport::ShareDiffering(got.rgba, expected.rgba), 0.005) << radius;
  }
}

// A stray vertex beyond the float range is left out with its triangle; the rest is drawn, and
// one warning on standard error says so.
TEST_F(RecordLook, StrayVertexIsLeftOutWithOneWarning) {
  const std::string cube = nuvtestsupport::ScaledGlobeObj(1.0);
  const std::string model = Write("stray.obj", cube + "v 1e39 0 0\nf 1 2 409\n");
  std::string err;
  ASSERT_EQ(Run({"record", model, "-o", PathOf("stray/"), "--size", "160x120", "--duration", "1",
                 "--msaa", "1"},
                &err),
            0)
      << err;
  EXPECT_EQ(err, "nuvhost: warning: " + model +
                     ": left out 1 vertex that is not finite or lies beyond 1e30, with the "
                     "triangles, lines and points that use it\n");
  const std::string plain = Write("plain.obj", cube);
  ASSERT_EQ(Run({"record", plain, "-o", PathOf("plain/"), "--size", "160x120", "--duration", "1",
                 "--msaa", "1"},
                &err),
            0)
      << err;
  EXPECT_EQ(ReadPng(PathOf("stray/frame_00000.png")).rgba,
            ReadPng(PathOf("plain/frame_00000.png")).rgba);
}

struct FramingCase {
  const char* name;
  ViewFraming framing;
  float elevation;      // degrees the eye is above the centre, as seen from it
  float distanceRatio;  // to the default framing's
};

const FramingCase framingData[] = {
    {"Default", {}, 28.f, 1.f},
    {"Raised", {60.f, 1.f, 40.f}, 60.f, 1.f},
    {"FromBelow", {-20.f, 1.f, 40.f}, -20.f, 1.f},
    {"ZoomedIn", {28.f, 2.f, 40.f}, 28.f, 0.5f},
    // A narrower field of view frames the scene from further off.
    {"Narrow",
     {28.f, 1.f, 20.f},
     28.f,
     std::sin(0.5f * 40.f * 3.14159265f / 180.f) / std::sin(0.5f * 20.f * 3.14159265f / 180.f)},
};

class Framings : public testing::TestWithParam<FramingCase> {};

TEST_P(Framings, PlaceTheStartCamera) {
  const render::Scene scene = render::MakeBuiltinScene();
  const CameraPose base = ViewScene::StartCamera(scene, 640, 480);
  const CameraPose pose = ViewScene::StartCamera(scene, 640, 480, GetParam().framing);
  EXPECT_NEAR(std::asin(-pose.sight[2]) * 180.f / 3.14159265f, GetParam().elevation, 1e-3);
  EXPECT_NEAR(pose.focus / base.focus, GetParam().distanceRatio, 1e-4);
  // It still looks at the scene's centre.
  const glm::vec3 centre = scene.Centre();
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(pose.origin[i] + pose.sight[i] * pose.focus, centre[i], 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Options, Framings, testing::ValuesIn(framingData),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nuvhost

// What a recording's options change: the run's settings, which stay out of the stored ones
// unless asked, the background (transparent in GIF and PNG frames) and the framing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <glm/vec3.hpp>
#include <initializer_list>
#include <utility>

#include "ChildProcess.h"
#include "PlayFixture.h"
#include "ScaledGlobe.h"
#include "model/BuiltinScene.h"
#include "player/ViewScene.h"

namespace nuvhost {
namespace {

// Records tiny outputs with different options and reads the results back from disk: the stored
// settings as text, PNG frames as RGBA bytes and GIF frames as palette indices. The settings test
// starts a separate process for each recording, so that only the settings folder links one run to
// the next; the background tests record within the test process. The framing cases record nothing
// and ask ViewScene for the start camera directly, comparing it with the default one.
class RecordLook : public PlayFixture {
 protected:
  // Reads the file anew on each call, so two results can be compared as the state before and after
  // a run.
  std::string Settings() const { return Read(PathOf("settings/RenderingOptionsSettings.toml")); }

  // nuvhost as a child process, as a user runs it one run after another: what the module keeps
  // in memory goes with each run. Standard error in `err`.
  int RunProcess(std::vector<std::string> words, std::string& err) const {
    words.insert(words.begin(), NUVHOST_BINARY);
    words.insert(words.end(), {"--settings-dir", SettingsDir(), "--modules", NUVHOST_MODULE_DIR});
    const int status = WaitChild(StartChild(std::move(words), "", PathOf("child.err")));
    // Read only after WaitChild has returned, when the child can write no more.
    err = Read(PathOf("child.err"));
    return status;
  }
};

TEST_F(RecordLook, RunOptionsLeaveTheStoredSettingsAsTheyWereUnlessSaved) {
  std::string err;
  // Gives the stored file known values, 180 degrees and 1 s, which the runs below must neither
  // change nor ignore.
  ASSERT_EQ(RunProcess({"record", "-o", PathOf("a.gif"), "--size", "32x24", "--duration", "1",
                        "--angle", "180", "--save-settings"},
                       err),
            0)
      << err;
  const std::string stored = Settings();
  ASSERT_NE(stored.find("TurntableAngleValue = 180"), std::string::npos) << stored;
  ASSERT_NE(stored.find("TurntableDurationValue = 1"), std::string::npos) << stored;

  // Angle and duration both differ from the stored ones, and --save-settings is left out, so any
  // leak into the file would show.
  ASSERT_EQ(RunProcess({"record", "-o", PathOf("b.gif"), "--size", "32x24", "--duration", "2",
                        "--angle", "90", "--ccw", "--mode", "turntable", "--loop", "bounce"},
                       err),
            0)
      << err;
  EXPECT_EQ(Settings(), stored) << "byte for byte";
  // The next plain run turns as stored: 180 degrees in 1 s.
  ASSERT_EQ(RunProcess({"record", "-o", PathOf("c.gif"), "--size", "32x24"}, err), 0) << err;
  // The frame count tells the durations apart: the 2 s of the run before would give about twice as
  // many.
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
  // Alpha is the fourth byte of a pixel: 3 for the top left, 63 * 4 + 3 for the top right, and row
  // 24, column 32 for the middle.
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
  // Slurp reads the whole file; the frame count, pixels and extensions used below are filled in by
  // it.
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  ASSERT_EQ(gif->ImageCount, 29);
  for (int i : {0, gif->ImageCount - 1}) {
    GraphicsControlBlock control;
    ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
    EXPECT_EQ(control.DisposalMode, DISPOSE_BACKGROUND) << "no frame shows through the next";
    ASSERT_NE(control.TransparentColor, NO_TRANSPARENT_COLOR);
    // One palette index per pixel, so no factor 4 here. The positions hold only for frames that
    // cover the full 64 pixels of width.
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
  // The exact colour with full alpha, at the top left pixel.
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
    EXPECT_GT(std::abs(expected.rgba[middle] - expected.rgba[0]), 40) << "the globe is in view";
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

// How far off a sphere of radius 1 is framed through a field of view of `fov` degrees.
float SeenFrom(float fov) {
  return 1.f /
         std::sin(std::atan(std::tan(0.5f * fov * 3.14159265f / 180.f) * model::Scene::kFill));
}

struct FramingCase {
  const char* name;
  // Elevation in degrees, zoom and field of view in degrees, in that order, as the rows below vary
  // them.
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
    // A narrower field of view frames the scene from further off: the sphere seen from d spans
    // tan(asin(r / d)), a set share of the image's tan(fov / 2).
    {"Narrow", {28.f, 1.f, 20.f}, 28.f, SeenFrom(20.f) / SeenFrom(40.f)},
};

class Framings : public testing::TestWithParam<FramingCase> {};

TEST_P(Framings, PlaceTheStartCamera) {
  const model::Scene scene = model::MakeBuiltinScene();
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

// An OBJ made of boxes, each given by its lowest and highest corners.
std::string BoxesObj(std::initializer_list<std::pair<glm::vec3, glm::vec3>> boxes) {
  std::string obj;
  int first = 1;
  for (const auto& [lo, hi] : boxes) {
    for (int i = 0; i < 8; ++i)
      obj += "v " + std::to_string(i & 1 ? hi.x : lo.x) + " " +
             std::to_string(i & 2 ? hi.y : lo.y) + " " + std::to_string(i & 4 ? hi.z : lo.z) + "\n";
    // Outward faces, two triangles each, as corner bits.
    for (const auto& q : {std::array{0, 2, 3, 1}, std::array{4, 5, 7, 6}, std::array{0, 1, 5, 4},
                          std::array{2, 6, 7, 3}, std::array{0, 4, 6, 2}, std::array{1, 3, 7, 5}}) {
      const auto f = [&](int k) { return std::to_string(first + q[static_cast<std::size_t>(k)]); };
      obj += "f " + f(0) + " " + f(1) + " " + f(2) + "\nf " + f(0) + " " + f(2) + " " + f(3) + "\n";
    }
    first += 8;
  }
  return obj;
}

// A round sphere of radius 1, fine enough that its outline stays within a thousandth of it.
std::string SphereObj() {
  constexpr int kRings = 64, kSegments = 128;
  constexpr double kPi = 3.14159265358979323846;
  std::string obj;
  char line[96];
  for (int i = 0; i <= kRings; ++i) {
    for (int j = 0; j < kSegments; ++j) {
      const double theta = kPi * i / kRings, phi = 2.0 * kPi * j / kSegments;
      std::snprintf(line, sizeof line, "v %.9f %.9f %.9f\n", std::sin(theta) * std::cos(phi),
                    std::cos(theta), std::sin(theta) * std::sin(phi));
      obj += line;
    }
  }
  for (int i = 0; i < kRings; ++i) {
    for (int j = 0; j < kSegments; ++j) {
      const int a = i * kSegments + j + 1, b = i * kSegments + (j + 1) % kSegments + 1;
      std::snprintf(line, sizeof line, "f %d %d %d\nf %d %d %d\n", a, a + kSegments, b, b,
                    a + kSegments, b + kSegments);
      obj += line;
    }
  }
  return obj;
}

// The rows and columns of a frame that show anything but its black background.
struct Extent {
  int left, right, top, bottom;  // inclusive; left > right when nothing is shown
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

Extent ShownIn(const Png& png) {
  Extent e{png.width, -1, png.height, -1};
  for (int y = 0; y < png.height; ++y) {
    for (int x = 0; x < png.width; ++x) {
      const std::uint8_t* p =
          &png.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(png.width) +
                     static_cast<std::size_t>(x)) *
                    4];
      if (std::max({p[0], p[1], p[2]}) <= 8) continue;
      e.left = std::min(e.left, x);
      e.right = std::max(e.right, x);
      e.top = std::min(e.top, y);
      e.bottom = std::max(e.bottom, y);
    }
  }
  return e;
}

struct FillCase {
  const char* name;
  int width, height;
  const char* elevation;
  const char* fov;
};
void PrintTo(const FillCase& c, std::ostream* os) {
  *os << c.name;
}

class SphereFill : public RecordLook, public testing::WithParamInterface<FillCase> {};

// A sphere fills the image's narrower side but for the margin, centred, in every frame of a
// whole turn, at every elevation, in wide and tall images and through wide and narrow fields of
// view (the wide ones are where a margin taken on the distance rather than in the picture left a
// small model).
TEST_P(SphereFill, TheSphereFillsTheNarrowerSideThroughoutTheTurn) {
  const FillCase& c = GetParam();
  const std::string model = Write("sphere.obj", SphereObj());
  const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
  std::string err;
  ASSERT_EQ(Run({"record", model,         "-o",        PathOf("frames/"), "--size",
                 size,     "--duration",  "1",         "--angle",         "360",
                 "--msaa", "1",           "--no-grid", "--no-axes",       "--background",
                 "black",  "--elevation", c.elevation, "--fov",           c.fov},
                &err),
            0)
      << err;
  const int narrower = std::min(c.width, c.height);
  const double expected = double{model::Scene::kFill} * narrower;
  int frames = 0;
  for (int i = 0;; i += 3, ++frames) {
    char name[32];
    std::snprintf(name, sizeof name, "frames/frame_%05d.png", i);
    if (!std::filesystem::exists(PathOf(name))) break;
    SCOPED_TRACE(name);
    const Extent e = ShownIn(ReadPng(PathOf(name)));
    ASSERT_LE(e.left, e.right) << "nothing is shown";
    // A pixel either way for the edge's sampling.
    EXPECT_NEAR(e.Width(), expected, 1.5);
    EXPECT_NEAR(e.Height(), expected, 1.5);
    EXPECT_NEAR(e.left + e.right, c.width - 1, 1.5) << "off the middle";
    EXPECT_NEAR(e.top + e.bottom, c.height - 1, 1.5) << "off the middle";
  }
  EXPECT_GE(frames, 9) << "the whole turn is checked";
}

const FillCase fillData[] = {
    {"WideDefault", 160, 100, "28", "40"},        {"WideLevel", 160, 100, "0", "100"},
    {"WideFromHighAbove", 160, 100, "80", "100"}, {"TallFromBelow", 100, 160, "-60", "40"},
    {"TallWideView", 100, 160, "45", "120"},      {"TallFromAbove", 100, 160, "89", "70"},
};
INSTANTIATE_TEST_SUITE_P(Framings, SphereFill, testing::ValuesIn(fillData),
                         [](const auto& info) { return std::string(info.param.name); });

// --azimuth turns the start view about the up axis: 0 looks at the model's front (-Y for Z up),
// 90 at its right side (from +X), -90 at its left. The model is a low slab running front to back
// with a post at its front end, seen level: the post stands to the left from the right side, to
// the right from the left side, and from the front the slab's narrow end hides behind it.
TEST_F(RecordLook, AzimuthShowsTheSideItNames) {
  const std::string model =
      Write("post.obj", BoxesObj({{{-0.5f, -2.f, 0.f}, {0.5f, 2.f, 0.5f}},
                                  {{-0.5f, -2.f, 0.5f}, {0.5f, -1.5f, 3.f}}}));
  const struct {
    const char* azimuth;
    int post;  // -1: left of the middle, 1: right of it, 0: across it
  } cases[] = {{"90", -1}, {"-90", 1}, {"270", 1}, {"0", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("--azimuth ") + c.azimuth);
    const std::string folder = std::string("az") + c.azimuth + "/";
    std::string err;
    ASSERT_EQ(Run({"record",       model,    "-o",         PathOf(folder),
                   "--size",       "120x90", "--duration", "1",
                   "--msaa",       "1",      "--no-grid",  "--no-axes",
                   "--background", "black",  "--up",       "+Z",
                   "--elevation",  "0",      "--azimuth",  c.azimuth},
                  &err),
              0)
        << err;
    const Png frame = ReadPng(PathOf(folder + "frame_00000.png"));
    ASSERT_EQ(frame.width, 120);
    const Extent all = ShownIn(frame);
    // The post alone rises into the top quarter of what is shown.
    Png top = frame;
    top.height = all.top + all.Height() / 4;
    const Extent post = ShownIn(top);
    ASSERT_LE(post.left, post.right);
    const int middle = (all.left + all.right) / 2;
    if (c.post < 0) {
      EXPECT_LT(post.right, middle);
    } else if (c.post > 0) {
      EXPECT_GT(post.left, middle);
    } else {
      EXPECT_LT(post.left, middle);
      EXPECT_GT(post.right, middle);
      EXPECT_LT(all.Width(), all.Height() / 2) << "the slab is seen end on";
    }
    if (c.post != 0) {
      EXPECT_GT(all.Width(), all.Height()) << "the slab is seen side on";
    }
  }
}

// A recording's default look puts a contact shadow under a cube: the only change --shadow off
// makes, it darkens pixels round the cube's foot and nothing else.
TEST_F(RecordLook, ShadowUnderACubeGoesWithShadowOff) {
  const std::string cube = Write("cube.obj",
                                 "v -1 0 -1\nv 1 0 -1\nv 1 2 -1\nv -1 2 -1\n"
                                 "v -1 0 1\nv 1 0 1\nv 1 2 1\nv -1 2 1\n"
                                 "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\n"
                                 "f 4 8 7\nf 4 7 3\nf 1 5 8\nf 1 8 4\nf 2 3 7\nf 2 7 6\n");
  std::string err;
  for (const char* name : {"soft.png", "off.png"}) {
    std::vector<std::string> words = {"record", cube,      "--frames", "1",
                                      "--size", "160x120", "-o",       PathOf(name)};
    if (std::string(name) == "off.png") words.insert(words.end(), {"--shadow", "off"});
    ASSERT_EQ(Run(words, &err), 0) << err;
  }
  const Png soft = ReadPng(PathOf("soft.png")), off = ReadPng(PathOf("off.png"));
  ASSERT_EQ(soft.rgba.size(), off.rgba.size());
  int darker = 0, otherwise = 0;
  for (std::size_t i = 0; i < soft.rgba.size(); i += 4) {
    const int d = static_cast<int>(off.rgba[i]) - static_cast<int>(soft.rgba[i]);
    if (d > 8) ++darker;
    if (d < -2) ++otherwise;
  }
  EXPECT_GT(darker, 300) << "the shadow round the foot";
  EXPECT_EQ(otherwise, 0) << "the shadow only darkens";
  // The corner, far from the cube, is the background in both.
  EXPECT_EQ(soft.rgba[0], off.rgba[0]);
}

}  // namespace
}  // namespace nuvhost

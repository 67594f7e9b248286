// The viewer's renderer through the turntable: every redraw of a run shows the scene from the
// main viewpoint the module turned, and models are read and framed by their start camera.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <optional>
#include <set>

#include "HostPlatform/application/NUVApplicationHost.h"
#include "NUVIMavletPlayerCusto.h"
#include "PlayFixture.h"
#include "player/PlayerActions.h"
#include "player/PlayerRun.h"
#include "player/ViewRenderer.h"
#include "player/ViewScene.h"

namespace nuvhost {
namespace {

using Frame = std::vector<std::uint8_t>;

// Whether p is the background, which the top left corner of the frame shows (in either look).
bool IsBackground(const std::uint8_t* p, const std::vector<std::uint8_t>& frame) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(p[c] - frame[c]) > 2) return false;
  return true;
}

double BackgroundShare(const Frame& rgba) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < rgba.size(); i += 4) count += IsBackground(&rgba[i], rgba);
  return static_cast<double>(count) / (static_cast<double>(rgba.size()) / 4);
}

// Share of pixels that differ by more than `tolerance` in some channel.
double DifferentShare(const Frame& a, const Frame& b, int tolerance) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 3 < a.size(); i += 4)
    for (int c = 0; c < 3; ++c)
      if (std::abs(a[i + c] - b[i + c]) > tolerance) {
        ++count;
        break;
      }
  return static_cast<double>(count) / (static_cast<double>(a.size()) / 4);
}

std::size_t Colours(const Frame& rgba) {
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i < rgba.size(); i += 4)
    colours.insert(rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
  return colours.size();
}

class TurnRendering : public PlayFixture {
 protected:
  // Plays one run of the built-in scene on the virtual clock, keeping every frame drawn and
  // its camera (draw false: the redraws only take the cameras).
  void PlayOnce(std::vector<std::string> options, bool draw = true) {
    std::vector<std::string> words = {"record", "-o", PathOf("unused.gif"), "--size", "160x120"};
    words.insert(words.end(), options.begin(), options.end());
    invocation_ = Parse(words);
    PlayerRun run(invocation_, NUVApplicationHost::Clock::Virtual, true);
    run.Open();
    run.Renderer()->DrawOnRedraw(draw);
    run.Renderer()->SetListener(
        [this](const model::Camera& camera, std::span<const std::uint8_t> rgba) {
          frames_.emplace_back(rgba.begin(), rgba.end());
          cameras_.push_back(camera);
          times_.push_back(NUVApplicationHost::Now());
        });
    bool played = false;
    run.SetReportListener([&](PlayerReports::Kind kind, int value) {
      if (kind == PlayerReports::Kind::State && value == 3) played = true;
    });
    run.Require("Play", [](NUVIMavletPlayerCusto& c) { return c.Play(); });
    ASSERT_TRUE(
        NUVApplicationHost::RunUntil([&] { return played && run.Status().State() == 2; }, 20000));
    EXPECT_EQ(run.Renderer()->Error(), "");
    EXPECT_EQ(run.Renderer()->FramesDrawn(), draw ? static_cast<int>(frames_.size()) : 0);
    run.Quit();
  }

  // The frame last drawn at or before `ms`.
  const Frame& At(std::uint64_t ms) const {
    std::size_t best = 0;
    for (std::size_t i = 0; i < times_.size(); ++i)
      if (times_[i] <= ms) best = i;
    return frames_[best];
  }

  Invocation invocation_;
  std::vector<Frame> frames_;
  std::vector<model::Camera> cameras_;
  std::vector<std::uint64_t> times_;
};

// The look key: the studio look and back to play's technical one, each drawn at once, the
// run's own flags kept over both.
TEST_F(TurnRendering, LookKeyTurnsToTheStudioLookAndBack) {
  invocation_ = Parse({"play", "--size", "160x120", "--exposure", "0.5"});
  PlayerRun run(invocation_, NUVApplicationHost::Clock::Virtual, true);
  run.Open();
  EXPECT_FALSE(run.StudioLook());
  const std::optional<PlayerActions::Action> key = PlayerActions::ForKey('s');
  ASSERT_TRUE(key.has_value());
  const struct {
    const char* note;
    render::Renderer::Look look;
  } steps[] = {{"studio look", render::Renderer::Look::Studio()},
               {"technical look", render::Renderer::Look::Technical()}};
  for (const auto& step : steps) {
    const int drawn = run.Renderer()->FramesDrawn();
    EXPECT_EQ(PlayerActions::Do(run, *key), step.note);
    const render::Renderer::Look& look = run.Renderer()->GetLook();
    EXPECT_EQ(run.StudioLook(), step.look.lighting == render::Renderer::Lighting::Environment);
    EXPECT_EQ(look.lighting, step.look.lighting) << step.note;
    EXPECT_EQ(look.shadow, step.look.shadow) << step.note;
    EXPECT_EQ(look.exposure, 0.5f) << step.note;
    EXPECT_GT(run.Renderer()->FramesDrawn(), drawn) << step.note << " was not drawn";
  }
  run.Quit();
}

TEST_F(TurnRendering, EveryRedrawOfARunDrawsTheTurnedView) {
  PlayOnce({});
  // A start redraw, one per tick to 10030 ms, and the end handler's.
  ASSERT_EQ(frames_.size(), 297u);
  EXPECT_EQ(times_.front(), 0u);
  EXPECT_EQ(times_.back(), 10030u);

  const Frame& start = frames_.front();
  // Recorded in the studio look: the scene on a clean background, no ground but the shadow.
  EXPECT_LT(BackgroundShare(start), 0.9) << "the scene shows";
  EXPECT_GT(BackgroundShare(start), 0.5) << "on the background round it";
  EXPECT_GT(Colours(start), 200u) << "shaded, not flat";

  // A quarter of a turn later the view is another one (about a quarter of the pixels change).
  EXPECT_GT(DifferentShare(start, At(2500), 8), 0.12);
  EXPECT_GT(DifferentShare(At(2500), At(5000), 8), 0.12);
  // The end of a full turn is the start again, up to the rounding of a turn by 360 degrees,
  // which moves a few edge pixels (about 0.3%); one tick into the turn, about 2% change.
  EXPECT_LT(DifferentShare(start, frames_.back(), 8), 0.005);
  EXPECT_GT(DifferentShare(start, frames_[1], 8), 0.01);
}

// Redraws that leave the drawing to others tell the very cameras a drawn run draws, at the same
// times, with no pixels.
TEST_F(TurnRendering, RedrawsThatDoNotDrawTellTheCamerasAlone) {
  PlayOnce({"--duration", "1"});
  const std::vector<model::Camera> drawn = cameras_;
  const std::vector<std::uint64_t> times = times_;
  frames_.clear();
  cameras_.clear();
  times_.clear();
  PlayOnce({"--duration", "1"}, false);
  ASSERT_EQ(cameras_.size(), drawn.size());
  EXPECT_EQ(times_, times);
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_TRUE(frames_[i].empty()) << i;
    const model::Camera& told = cameras_[i];
    const model::Camera& seen = drawn[i];
    EXPECT_TRUE(std::equal(told.origin, told.origin + 3, seen.origin) &&
                std::equal(told.sight, told.sight + 3, seen.sight) &&
                std::equal(told.up, told.up + 3, seen.up) && told.focus == seen.focus)
        << i;
  }
}

TEST_F(TurnRendering, HalfTurnEndsOnTheOtherSide) {
  PlayOnce({"--angle", "180", "--duration", "1"});
  ASSERT_GE(frames_.size(), 30u);
  EXPECT_GT(DifferentShare(frames_.front(), frames_.back(), 8), 0.12);
}

// A box 2 x 1 x 0.5 whose centre is far from the origin, as OBJ (Y up) and STL (Z up) files.
const float kBoxMin[3] = {4.f, 2.f, 1.f};
const float kBoxMax[3] = {6.f, 3.f, 1.5f};

std::string Corner(int i, char separator) {
  std::string text;
  for (int axis = 0; axis < 3; ++axis) {
    const float v = (i >> axis & 1) ? kBoxMax[axis] : kBoxMin[axis];
    if (axis) text += separator;
    text += std::to_string(v);
  }
  return text;
}

// The box's twelve triangles as corner numbers (bit 0: x, bit 1: y, bit 2: z), outward.
const int kFaces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                           {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};

std::string BoxObj() {
  std::string text = "# a box\no box\n";
  for (int i = 0; i < 8; ++i) text += "v " + Corner(i, ' ') + "\n";
  for (const auto& f : kFaces)
    text += "f " + std::to_string(f[0] + 1) + " " + std::to_string(f[1] + 1) + " " +
            std::to_string(f[2] + 1) + "\n";
  return text;
}

std::string BoxStl() {
  std::string text = "solid box\n";
  for (const auto& f : kFaces) {
    text += " facet normal 0 0 0\n  outer loop\n";
    for (int corner : f) text += "   vertex " + Corner(corner, ' ') + "\n";
    text += "  endloop\n endfacet\n";
  }
  return text + "endsolid box\n";
}

class ModelFraming : public PlayFixture,
                     public testing::WithParamInterface<std::pair<const char*, std::string (*)()>> {
};

TEST_P(ModelFraming, ModelIsReadAndFramedByTheStartCamera) {
  const std::string path = Write(GetParam().first, GetParam().second());
  model::Scene scene = ViewScene::Load(path);
  ASSERT_EQ(scene.TriangleCount(), 12u);
  // Centred on load, away from the origin as the box is in the file.
  const glm::vec3 centre = scene.Centre();
  EXPECT_NEAR(glm::length(centre), 0.f, 1e-4f);

  const int width = 160, height = 120;
  const CameraPose pose = ViewScene::StartCamera(scene, width, height);
  // Looks at the bounding sphere's centre, from far enough that the whole sphere is in view.
  const glm::vec3 origin(pose.origin[0], pose.origin[1], pose.origin[2]);
  const glm::vec3 sight(pose.sight[0], pose.sight[1], pose.sight[2]);
  EXPECT_LT(glm::distance(origin + sight * pose.focus, centre), 1e-3f);
  // The image is wider than high: the vertical field of view is the narrower one.
  const float halfView = glm::radians(model::Scene::kFieldOfViewDegrees) / 2;
  EXPECT_LT(scene.Radius() / glm::distance(origin, centre), std::sin(halfView));
  EXPECT_GT(glm::dot(origin - centre, scene.Up()), 0.f) << "seen from above";

  // The model is what the middle of the first frame shows, and it does not fill the view.
  const ViewRenderer renderer(scene, width, height);
  const Frame frame(renderer.Frame().begin(), renderer.Frame().end());
  const std::uint8_t* middle = &frame[((height / 2) * width + width / 2) * 4];
  EXPECT_FALSE(IsBackground(middle, frame));
  EXPECT_GT(BackgroundShare(frame), 0.01);
}

INSTANTIATE_TEST_SUITE_P(Formats, ModelFraming,
                         testing::Values(std::make_pair("box.obj", &BoxObj),
                                         std::make_pair("box.stl", &BoxStl)),
                         [](const auto& info) { return std::string(info.param.first).substr(4); });

TEST_F(PlayFixture, RecordOfAModelFileWritesItsTurn) {
  const std::string model = Write("box.stl", BoxStl());
  std::string err;
  EXPECT_EQ(
      Run({"record", model, "-o", PathOf("box.gif"), "--size", "96x64", "--duration", "1"}, &err),
      0);
  EXPECT_EQ(err, "");
  const GifInfo gif = ReadGif(PathOf("box.gif"));
  ASSERT_TRUE(gif.ok);
  EXPECT_EQ(gif.width, 96);
  EXPECT_EQ(gif.delays.size(), 29u);
}

struct BadModelCase {
  const char* name;
  const char* file;  // written into the scratch folder; null: the path is used as it is
  const char* content;
  const char* message;  // after "nuvhost: PATH: "
};
void PrintTo(const BadModelCase& c, std::ostream* os) {
  *os << c.name;
}
const BadModelCase badModelData[] = {
    {"Missing", nullptr, nullptr, "no such file"},
    {"Folder", "", nullptr, "is a folder, not a model file"},
    {"NoTriangles", "flat.stl",
     "solid flat\n facet normal 0 0 1\n  outer loop\n   vertex 1 1 1\n   vertex 1 1 1\n"
     "   vertex 1 1 1\n  endloop\n endfacet\nendsolid flat\n",
     "the model has nothing to show (no triangles, lines or points)"},
    {"NotAModel", "noise.stl", "\x01\x02 this is not a mesh", "cannot read the model"},
};

class BadModel : public PlayFixture, public testing::WithParamInterface<BadModelCase> {};

TEST_P(BadModel, IsOneErrorLineAndStatusOne) {
  std::string path = "/nonexistent/model.obj";
  if (GetParam().file) {
    path = PathOf(GetParam().file);
    if (GetParam().content) Write(GetParam().file, GetParam().content);
  }
  for (const char* command : {"record", "play"}) {
    std::vector<std::string> words = {command, path};
    if (std::string(command) == "record") words.insert(words.end(), {"-o", PathOf("never.gif")});
    std::string err;
    EXPECT_EQ(Run(words, &err), 1) << command;
    const std::string prefix = "nuvhost: " + path + ": " + GetParam().message;
    EXPECT_EQ(err.substr(0, prefix.size()), prefix) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.back(), '\n');
  }
  EXPECT_FALSE(std::filesystem::exists(PathOf("never.gif")));
}

INSTANTIATE_TEST_SUITE_P(Files, BadModel, testing::ValuesIn(badModelData),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nuvhost

// Frames and delays of a recorded run, from the redraws the turntable makes on the virtual
// clock: a recording sink sees what a GIF would get.

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "encode/FrameSink.h"
#include "record/RunFrames.h"

namespace nuvhost {
namespace {

// Each frame's first two bytes say which redraw it was; the delays as given.
class RecordingSink : public encode::FrameSink {
 public:
  bool AddFrame(std::span<const std::uint8_t> rgba, int delayMs) override {
    if (failAt_ == static_cast<int>(frames.size())) {
      error_ = "out.gif: disk full";
      return false;
    }
    frames.push_back(rgba.size() < 2 ? -1 : rgba[0] | rgba[1] << 8);
    delays.push_back(delayMs);
    return true;
  }
  bool Finish() override {
    finished = true;
    return error_.empty();
  }
  std::string Error() const override { return error_; }

  void FailAt(int frame) { failAt_ = frame; }

  std::vector<int> frames;
  std::vector<int> delays;
  bool finished = false;

 private:
  int failAt_ = -1;
  std::string error_;
};

// A camera turned by `degrees` about Z around the origin, from (0, -10, 5).
model::Camera Turned(double degrees) {
  const double a = degrees * 3.14159265358979323846 / 180.;
  const double x = 0., y = -10.;
  model::Camera camera;
  camera.origin[0] = static_cast<float>(x * std::cos(a) - y * std::sin(a));
  camera.origin[1] = static_cast<float>(x * std::sin(a) + y * std::cos(a));
  camera.origin[2] = 5.f;
  const double length = std::sqrt(100. + 25.);
  camera.sight[0] = -camera.origin[0] / static_cast<float>(length);
  camera.sight[1] = -camera.origin[1] / static_cast<float>(length);
  camera.sight[2] = -5.f / static_cast<float>(length);
  camera.up[0] = 0.f;
  camera.up[1] = 0.f;
  camera.up[2] = 1.f;
  camera.focus = static_cast<float>(length);
  return camera;
}

// One redraw: at clockMs, the camera of a turn by `angle` degrees in `runMs` at `turnMs` into
// it; `id` marks the frame.
struct Redraw {
  std::uint64_t clockMs;
  double degrees;
  int id;
};

void Feed(RunFrames& frames, const std::vector<Redraw>& redraws) {
  for (const Redraw& r : redraws) {
    const std::vector<std::uint8_t> pixel = {static_cast<std::uint8_t>(r.id & 0xff),
                                             static_cast<std::uint8_t>(r.id >> 8), 0, 255};
    frames.Redraw(r.clockMs, Turned(r.degrees), pixel);
  }
}

// The redraws of one forward run of `angle` degrees in runMs as the turntable makes them: one
// at the start, one per 34 ms tick, the tick after the end at the end pose, and the end
// handler's redraw of the end pose at the same time.
std::vector<Redraw> ForwardRun(double runMs, double angle, std::uint64_t startMs = 0,
                               int firstId = 0) {
  std::vector<Redraw> redraws;
  int id = firstId;
  for (std::uint64_t t = 0;; t += 34) {
    const double at = std::min(static_cast<double>(t), runMs);
    redraws.push_back({startMs + t, angle * at / runMs, id++});
    if (static_cast<double>(t) >= runMs) {
      redraws.push_back({startMs + t, angle, id++});
      break;
    }
  }
  return redraws;
}

int Sum(const std::vector<int>& values) {
  return std::accumulate(values.begin(), values.end(), 0);
}

TEST(RunFrames, FullTurnLoopsSeamlesslyWithDelaysAddingUpToTheRun) {
  RecordingSink sink;
  RunFrames frames(sink, 10000., 1);
  Feed(frames, ForwardRun(10000., 360.));
  ASSERT_TRUE(frames.Finish()) << frames.Error();
  EXPECT_TRUE(sink.finished);
  EXPECT_EQ(Sum(sink.delays), 10000);
  // Ticks 0 to 9962: the tick at 9996 would show for 4 ms before the end and goes into the one
  // before; the end pose (the start pose again) is not repeated.
  ASSERT_EQ(sink.frames.size(), 294u);
  EXPECT_EQ(sink.frames.front(), 0);
  EXPECT_EQ(sink.frames.back(), 293);
  for (std::size_t i = 0; i + 1 < sink.delays.size(); ++i) EXPECT_EQ(sink.delays[i], 34) << i;
  EXPECT_EQ(sink.delays.back(), 38);
  EXPECT_DOUBLE_EQ(frames.Progress(), 1.);
}

TEST(RunFrames, RunThatEndsElsewhereShowsItsEndPoseForATick) {
  RecordingSink sink;
  RunFrames frames(sink, 1000., 1);
  Feed(frames, ForwardRun(1000., 90.));
  ASSERT_TRUE(frames.Finish()) << frames.Error();
  // 0..952, then 986 (14 ms) goes into 952; the end pose closes with one tick.
  ASSERT_EQ(sink.frames.size(), 30u);
  EXPECT_EQ(sink.frames[28], 28);
  EXPECT_EQ(sink.delays[28], 48);
  EXPECT_EQ(sink.frames.back(), 31) << "the end handler's redraw replaces the tick's";
  EXPECT_EQ(sink.delays.back(), 34);
  EXPECT_EQ(Sum(sink.delays), 1034);
}

TEST(RunFrames, BackAndForthCycleTakesBothRunsAndEndsOnItsStart) {
  RecordingSink sink;
  RunFrames frames(sink, 1000., 2);
  std::vector<Redraw> forward = ForwardRun(1000., 90.);
  Feed(frames, forward);
  // The backward run starts at the tick that noticed the end (1020) from the end pose.
  frames.NextRun();
  std::vector<Redraw> backward;
  int id = 100;
  for (std::uint64_t t = 34;; t += 34) {
    const double left = std::max(1000. - static_cast<double>(t), 0.);
    backward.push_back({1020 + t, 90. * left / 1000., id++});
    if (left == 0.) {
      backward.push_back({1020 + t, 0., id++});
      break;
    }
  }
  Feed(frames, backward);
  ASSERT_TRUE(frames.Finish()) << frames.Error();
  EXPECT_EQ(Sum(sink.delays), 2000);
  EXPECT_EQ(sink.frames.front(), 0);
  // The end pose of the forward run is shown; the closing start pose is not.
  EXPECT_NE(std::find(sink.frames.begin(), sink.frames.end(), 31), sink.frames.end());
  EXPECT_NE(sink.frames.back(), id - 1);
  for (int delay : sink.delays) EXPECT_GE(delay, RunFrames::kShortestMs);
}

TEST(RunFrames, RedrawAtTheSameTimeReplacesTheFrame) {
  RecordingSink sink;
  RunFrames frames(sink, 100., 1);
  Feed(frames, {{0, 0., 1}, {0, 10., 2}, {34, 20., 3}, {34, 30., 4}, {68, 40., 5}});
  ASSERT_TRUE(frames.Finish());
  EXPECT_EQ(sink.frames, (std::vector<int>{2, 4, 5}));
  EXPECT_EQ(sink.delays, (std::vector<int>{34, 34, 32}));
}

TEST(RunFrames, SingleFrameShowsForTheWholeRun) {
  RecordingSink sink;
  RunFrames frames(sink, 5000., 1);
  Feed(frames, {{0, 0., 7}});
  ASSERT_TRUE(frames.Finish());
  EXPECT_EQ(sink.frames, (std::vector<int>{7}));
  EXPECT_EQ(sink.delays, (std::vector<int>{5000}));
}

TEST(RunFrames, FractionalDurationRoundsWithCarry) {
  RecordingSink sink;
  RunFrames frames(sink, 1234.5, 1);
  Feed(frames, ForwardRun(1234.5, 360.));
  ASSERT_TRUE(frames.Finish());
  // Whole milliseconds, the half rounded once.
  EXPECT_EQ(Sum(sink.delays), 1235);
}

TEST(RunFrames, NoRedrawIsAnError) {
  RecordingSink sink;
  RunFrames frames(sink, 1000., 1);
  EXPECT_FALSE(frames.Finish());
  EXPECT_EQ(frames.Error(), "the turntable drew no frame");
  EXPECT_FALSE(sink.finished);
}

TEST(RunFrames, SinkErrorStopsTheRecording) {
  RecordingSink sink;
  sink.FailAt(3);
  RunFrames frames(sink, 10000., 1);
  Feed(frames, ForwardRun(10000., 360.));
  EXPECT_EQ(frames.Error(), "out.gif: disk full");
  EXPECT_FALSE(frames.Finish());
  EXPECT_EQ(sink.frames.size(), 3u);
  EXPECT_FALSE(sink.finished);
}

struct PoseCase {
  const char* name;
  double degrees;
  bool same;
};
void PrintTo(const PoseCase& c, std::ostream* os) {
  *os << c.name;
}
const PoseCase poseData[] = {
    {"Start", 0., true},       {"FullTurn", 360., true},
    {"TwoTurns", -720., true}, {"TenthOfADegree", 0.1, false},
    {"HalfTurn", 180., false},
};

class RunFramesPose : public testing::TestWithParam<PoseCase> {};

TEST_P(RunFramesPose, SameViewAfterWholeTurnsOnly) {
  EXPECT_EQ(RunFrames::SamePose(Turned(0.), Turned(GetParam().degrees)), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(Turns, RunFramesPose, testing::ValuesIn(poseData),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nuvhost

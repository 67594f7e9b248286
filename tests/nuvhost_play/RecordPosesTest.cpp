// record --frames and --sheet: N poses evenly spaced over one turn, taken from the turntable's
// own ticks, as frames of any format, a still, or one sprite-sheet PNG.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "PlayFixture.h"
#include "encode/FrameSink.h"
#include "record/PoseFrames.h"

namespace nuvhost {
namespace {

// Each frame's first byte says which redraw it was.
class PoseSink : public encode::FrameSink {
 public:
  bool AddFrame(std::span<const std::uint8_t> rgba, int delayMs) override {
    frames.push_back(rgba[0]);
    delays.push_back(delayMs);
    return true;
  }
  bool Finish() override {
    finished = true;
    return true;
  }
  std::string Error() const override { return {}; }

  std::vector<int> frames;
  std::vector<int> delays;
  bool finished = false;
};

TEST(PoseFrames, PosesAreWholeTicksOfATurnOfAtLeastASecond) {
  const struct {
    int frames;
    int stepMs;
  } cases[] = {{1, 1020}, {4, 272}, {24, 68}, {29, 68}, {30, 34}, {72, 34}, {1764, 34}};
  for (const auto& c : cases) {
    EXPECT_EQ(PoseFrames::StepMs(c.frames), c.stepMs) << c.frames;
    EXPECT_DOUBLE_EQ(PoseFrames::TurnSeconds(c.frames), c.frames * c.stepMs / 1000.) << c.frames;
    EXPECT_GE(PoseFrames::TurnSeconds(c.frames), 1.) << c.frames;
    EXPECT_LE(PoseFrames::TurnSeconds(c.frames), 60.) << c.frames;
  }
}

// Two redraws at each tick from clock time 5000: pose k is the second one at tick 10 k (3
// poses, 340 ms apart); the frames play for the second given, the rounding carried.
TEST(PoseFrames, TakesTheLastRedrawAtEachPosesTick) {
  PoseSink sink;
  PoseFrames poses(sink, 3, 1000.);
  std::vector<std::uint8_t> rgba(4);
  for (int tick = 0; tick < 40 && !poses.Complete(); ++tick) {
    for (int again = 0; again < 2; ++again) {
      rgba[0] = static_cast<std::uint8_t>(2 * tick + again);
      poses.Redraw(5000 + 34 * static_cast<std::uint64_t>(tick), rgba);
    }
  }
  EXPECT_EQ(sink.frames, (std::vector<int>{1, 21, 41}));
  EXPECT_EQ(sink.delays, (std::vector<int>{333, 334, 333}));
  EXPECT_FALSE(sink.finished);
  ASSERT_TRUE(poses.Finish()) << poses.Error();
  EXPECT_TRUE(sink.finished);
  EXPECT_EQ(poses.FramesWritten(), 3);
}

TEST(PoseFrames, APoseNotDrawnIsAnError) {
  std::vector<std::uint8_t> rgba(4);
  {
    // The tick of pose 2 (340 ms) was not drawn.
    PoseSink sink;
    PoseFrames poses(sink, 3, 1000.);
    for (std::uint64_t at : {0, 34, 306, 374}) poses.Redraw(at, rgba);
    EXPECT_EQ(poses.Error(), "the turntable drew no frame at 340 ms of its turn, pose 2 of 3");
    EXPECT_FALSE(poses.Finish());
    EXPECT_EQ(sink.frames.size(), 1u);
  }
  {
    PoseSink sink;
    PoseFrames poses(sink, 3, 1000.);
    for (std::uint64_t at : {0, 340, 374}) poses.Redraw(at, rgba);
    EXPECT_FALSE(poses.Finish());
    EXPECT_EQ(poses.Error(), "the turn ended after 2 of its 3 poses");
    EXPECT_FALSE(sink.finished);
  }
}

class RecordPoses : public PlayFixture {
 protected:
  // The frames `options` record into a folder of their own, in order.
  std::vector<Png> Frames(const std::string& folder, std::vector<std::string> options) {
    std::vector<std::string> words = {"record", "-o", PathOf(folder) + "/", "--size", "64x48"};
    words.insert(words.end(), options.begin(), options.end());
    std::string err;
    EXPECT_EQ(Run(words, &err), 0) << err;
    std::vector<Png> frames;
    for (int i = 0;; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/frame_%05d.png", i);
      Png png = ReadPng(PathOf(folder) + name);
      if (png.rgba.empty()) break;
      frames.push_back(std::move(png));
    }
    return frames;
  }
  // The share of bytes of two pictures that differ by more than a level.
  static double Differs(const Png& a, const Png& b) {
    if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 1.;
    std::size_t differ = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i)
      differ += std::abs(a.rgba[i] - b.rgba[i]) > 1 ? 1 : 0;
    return static_cast<double>(differ) / static_cast<double>(a.rgba.size());
  }
};

// Four poses of a full turn are its quarters: each differs from the others, the first is the
// start view of an ordinary run, and none shows the start view again. Each is the pose of
// eight poses at twice its index (a turn of another pace, so up to the rounding of a float).
TEST_F(RecordPoses, FourPosesAreTheQuartersOfTheTurnFromItsStartView) {
  const std::vector<Png> four = Frames("four", {"--frames", "4"});
  ASSERT_EQ(four.size(), 4u);
  for (std::size_t a = 0; a < 4; ++a)
    for (std::size_t b = a + 1; b < 4; ++b)
      EXPECT_GT(Differs(four[a], four[b]), 0.01) << "poses " << a << " and " << b;
  const std::vector<Png> run = Frames("run", {"--duration", "1"});
  ASSERT_FALSE(run.empty());
  EXPECT_EQ(four[0].rgba, run[0].rgba);
  const std::vector<Png> eight = Frames("eight", {"--frames", "8"});
  ASSERT_EQ(eight.size(), 8u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_LT(Differs(four[k], eight[2 * k]), 0.002) << "pose " << k;
    EXPECT_GT(Differs(four[k], eight[2 * k + 1]), 0.01) << "pose " << k;
  }
}

// A still and a 2x2 sheet hold the very pictures of the frames of the same poses.
TEST_F(RecordPoses, StillAndSheetHoldTheFramesOfTheirPoses) {
  const std::vector<Png> four = Frames("four", {"--frames", "4", "--angle", "180"});
  ASSERT_EQ(four.size(), 4u);
  std::string err;
  ASSERT_EQ(Run({"record", "-o", PathOf("still.png"), "--size", "64x48", "--frames", "1"}, &err), 0)
      << err;
  EXPECT_EQ(ReadPng(PathOf("still.png")).rgba, four[0].rgba);
  ASSERT_EQ(Run({"record", "-o", PathOf("sheet.png"), "--size", "64x48", "--sheet", "2x2",
                 "--angle", "180"},
                &err),
            0)
      << err;
  const Png sheet = ReadPng(PathOf("sheet.png"));
  ASSERT_EQ(sheet.width, 128);
  ASSERT_EQ(sheet.height, 96);
  for (int k = 0; k < 4; ++k) {
    std::vector<std::uint8_t> tile;
    for (int y = 0; y < 48; ++y) {
      const auto row = sheet.rgba.begin() + ((k / 2 * 48 + y) * 128 + k % 2 * 64) * 4;
      tile.insert(tile.end(), row, row + 64 * 4);
    }
    EXPECT_EQ(tile, four[static_cast<std::size_t>(k)].rgba) << "tile " << k;
  }
}

// The poses of one forward turn whatever the loop mode, showing for the duration in all.
TEST_F(RecordPoses, GifOfPosesPlaysForTheDuration) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::vector<int> delays;
  } cases[] = {
      {"FourInSevenSeconds", {"--frames", "4", "--duration", "7"}, {175, 175, 175, 175}},
      {"BounceIsOneTurn", {"--frames", "3", "--duration", "1", "--loop", "bounce"}, {33, 34, 33}},
      {"Still", {"--frames", "1", "--duration", "3"}, {300}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"record", "-o", PathOf("poses.gif"), "--size", "32x24"};
    words.insert(words.end(), c.options.begin(), c.options.end());
    std::string err;
    ASSERT_EQ(Run(words, &err), 0) << c.name << ": " << err;
    EXPECT_EQ(ReadGif(PathOf("poses.gif")).delays, c.delays) << c.name;
  }
}

}  // namespace
}  // namespace nuvhost

/*
 * Writes short animations with GifWriter and checks what ends up on disk, mostly by decoding the
 * result with giflib. Synthetic RGBA frames, or one rendered scene, go through AddFrame and
 * Finish, and the finished file is then read for its delays, palettes, loop block and image count.
 * Other tests compare whole files, to show that the number of encoding threads changes no byte, or
 * list the folder, to show that a failed or abandoned writer leaves only what was there before. A
 * writer counts as abandoned when its scope ends without Finish, so the inner blocks in these
 * tests matter.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <cstring>
#include <memory>

#include "FileSizeLimit.h"
#include "TempFolder.h"
#include "encode/GifWriter.h"
#include "model/BuiltinScene.h"
#include "render/Renderer.h"

namespace {

using nuvhost::encode::GifWriter;

constexpr int kWidth = 64, kHeight = 48;

// Red follows x and green follows y, up to 63 * 4 = 252 and 47 * 5 = 235, so neither wraps at this
// size. Blue follows the frame number and does wrap: frame 13 gives 260, stored as 4. A larger
// kWidth or kHeight would make the ramps wrap too.
std::vector<std::uint8_t> Gradient(int frame) {
  std::vector<std::uint8_t> rgba(kWidth * kHeight * 4);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t* p = &rgba[(y * kWidth + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 4);
      p[1] = static_cast<std::uint8_t>(y * 5);
      p[2] = static_cast<std::uint8_t>(frame * 20);
      p[3] = 255;
    }
  }
  return rgba;
}

// Lets unique_ptr close the file on every way out of a test, including the early return of a
// failed ASSERT. The close error is dropped.
struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

// Returns null after recording a failure, so callers must check the result before using it.
// DGifSlurp decodes the whole file into SavedImages, which the helpers below index.
GifFile ReadGif(const std::string& path) {
  int error = 0;
  GifFile gif(DGifOpenFileName(path.c_str(), &error));
  if (gif == nullptr) {
    ADD_FAILURE() << path << ": " << GifErrorString(error);
    return gif;
  }
  if (DGifSlurp(gif.get()) == GIF_ERROR) {
    // The message is taken from the handle here because returning null closes it.
    ADD_FAILURE() << path << ": " << GifErrorString(gif->Error);
    return nullptr;
  }
  return gif;
}

// One delay per image, in centiseconds, the unit of the GIF format, whereas AddFrame is given
// milliseconds.
std::vector<int> Delays(GifFileType* gif) {
  std::vector<int> delays;
  for (int i = 0; i < gif->ImageCount; ++i) {
    GraphicsControlBlock control;
    EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK) << i;
    delays.push_back(control.DelayTime);
  }
  return delays;
}

// Pixel (x, y) of image i as RGB through its own palette.
std::array<int, 3> Decoded(GifFileType* gif, int i, int x, int y) {
  const SavedImage& image = gif->SavedImages[i];
  // An image's own palette takes precedence; the global one serves images without one.
  const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
  // The raster holds palette indices row by row. The image's offset on the screen is not applied,
  // so x and y count from the image's own corner.
  const GifColorType c = map->Colors[image.RasterBits[y * image.ImageDesc.Width + x]];
  return {c.Red, c.Green, c.Blue};
}

class GifWriting : public TempFolder {};

TEST_F(GifWriting, LoopsForeverWithDelaysThatAddUpToTheRun) {
  const std::string path = PathOf("run.gif");
  GifWriter writer(path, kWidth, kHeight);
  ASSERT_TRUE(writer.Ok()) << writer.Error();
  const int frames = 30;
  for (int f = 0; f < frames; ++f) ASSERT_TRUE(writer.AddFrame(Gradient(f), 34)) << writer.Error();
  ASSERT_TRUE(writer.Finish()) << writer.Error();
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));

  GifFile gif = ReadGif(path);
  ASSERT_NE(gif, nullptr);
  EXPECT_EQ(gif->SWidth, kWidth);
  EXPECT_EQ(gif->SHeight, kHeight);
  ASSERT_EQ(gif->ImageCount, frames);
  const std::vector<int> delays = Delays(gif.get());
  // The running time is rounded, not each delay: 34, 68, 102, 136 and 170 ms become 3, 7, 10, 14
  // and 17 cs, and the differences are 3, 4, 3, 4, 3. Rounding each 34 alone would give 3 every
  // time and lose 4 ms a frame.
  EXPECT_EQ(std::vector<int>(delays.begin(), delays.begin() + 5),
            (std::vector<int>{3, 4, 3, 4, 3}));
  int total = 0;
  for (int i = 0; i < frames; ++i) {
    EXPECT_TRUE(delays[i] == 3 || delays[i] == 4) << i << ": " << delays[i];
    total += delays[i];
    // Never more than half a centisecond from where the run is.
    EXPECT_LE(std::abs(total * 10 - (i + 1) * 34), 5) << i;
  }
  // 30 frames of 34 ms are 1020 ms, so the delays must add up to 102 cs.
  EXPECT_EQ(total, (frames * 34 + 5) / 10);

  // The looping extension comes before the first image: NETSCAPE2.0, sub-block 1, count 0.
  const SavedImage& first = gif->SavedImages[0];
  bool looping = false;
  // giflib keeps the identifier and the data after it as separate blocks, so a match needs a block
  // following it; the bound keeps e + 1 inside the array.
  for (int e = 0; e + 1 < first.ExtensionBlockCount; ++e) {
    const ExtensionBlock& block = first.ExtensionBlocks[e];
    if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
        std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
      const ExtensionBlock& data = first.ExtensionBlocks[e + 1];
      ASSERT_EQ(data.ByteCount, 3);
      EXPECT_EQ(data.Bytes[0], 1);
      // The loop count is 16 bits, low byte first, and zero means repeat without end.
      EXPECT_EQ(data.Bytes[1] | data.Bytes[2] << 8, 0);
      looping = true;
    }
  }
  EXPECT_TRUE(looping);
}

// ShortFramesCarry shows the carry best: running times of 4, 8, 12, 16 and 20 ms round to 0, 1, 1,
// 2 and 2 cs, giving delays 0, 1, 0, 1, 0. LongFrame is the largest delay the 16-bit field can
// hold. The names end up in the test names, so they must be unique and made of letters, digits or
// underscores.
const struct {
  const char* name;
  std::vector<int> delaysMs;
  std::vector<int> expectedCs;
} delayCases[] = {
    {"TickOf34", {34, 34, 34, 34, 34, 34, 34}, {3, 4, 3, 4, 3, 3, 4}},
    {"WholeCentiseconds", {100, 20, 0, 10}, {10, 2, 0, 1}},
    {"ShortFramesCarry", {4, 4, 4, 4, 4}, {0, 1, 0, 1, 0}},
    {"LongFrame", {655350}, {65535}},
};

// The parameter is an index into delayCases. The instantiation takes its range from the table's
// size, so a new row runs without further change.
class GifDelays : public GifWriting, public ::testing::WithParamInterface<int> {};

TEST_P(GifDelays, CarryTheRounding) {
  const auto& c = delayCases[GetParam()];
  const std::string path = PathOf("delays.gif");
  GifWriter writer(path, kWidth, kHeight);
  for (std::size_t f = 0; f < c.delaysMs.size(); ++f) {
    ASSERT_TRUE(writer.AddFrame(Gradient(static_cast<int>(f)), c.delaysMs[f])) << writer.Error();
  }
  ASSERT_TRUE(writer.Finish()) << writer.Error();
  GifFile gif = ReadGif(path);
  ASSERT_NE(gif, nullptr);
  EXPECT_EQ(Delays(gif.get()), c.expectedCs);
}

INSTANTIATE_TEST_SUITE_P(Runs, GifDelays,
                         ::testing::Range(0, static_cast<int>(std::size(delayCases))),
                         [](const auto& info) { return std::string(delayCases[info.param].name); });

// A GIF image has at most 256 colours, so the rendered frame cannot be expected back exactly. The
// test bounds the mean difference over all colour channels, and separately the worst single one,
// since a good mean could hide a few badly wrong pixels.
TEST_F(GifWriting, KeepsTheColoursOfARenderedFrame) {
  const int width = 320, height = 240;
  nuvhost::render::Renderer renderer(width, height);
  ASSERT_TRUE(renderer.Ok()) << renderer.Error();
  const auto scene = nuvhost::model::MakeBuiltinScene();
  renderer.SetScene(scene);
  const std::vector<std::uint8_t> frame = renderer.Render(scene.StartCamera(4.0f / 3.0f));
  ASSERT_FALSE(frame.empty());
  const std::string path = PathOf("scene.gif");
  GifWriter writer(path, width, height);
  ASSERT_TRUE(writer.AddFrame(frame, 34)) << writer.Error();
  ASSERT_TRUE(writer.Finish()) << writer.Error();
  GifFile gif = ReadGif(path);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(gif->ImageCount, 1);
  double error = 0;
  int worst = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto rgb = Decoded(gif.get(), 0, x, y);
      for (int c = 0; c < 3; ++c) {
        // The source has four bytes a pixel and the decoded colour three; alpha is left out of the
        // comparison.
        const int d = std::abs(rgb[c] - frame[(y * width + x) * 4 + c]);
        error += d;
        worst = std::max(worst, d);
      }
    }
  }
  EXPECT_LT(error / (width * height * 3), 2.5);
  EXPECT_LT(worst, 48);
}

// The files of the folder but `kept`.
std::vector<std::string> Others(const std::filesystem::path& folder, const std::string& kept) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename() != kept) names.push_back(entry.path().filename().string());
  return names;
}

std::string Content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(GifWriting, LeavesNothingBehindWhenAbandonedAndKeepsAnEarlierFileUntilFinished) {
  const std::string path = Write("old.gif", "earlier recording");
  {
    // The writer's destructor, at the end of this block, has to remove the partial file; Finish is
    // never called.
    GifWriter writer(path, kWidth, kHeight);
    ASSERT_TRUE(writer.AddFrame(Gradient(0), 34));
    const std::vector<std::string> partial = Others(folder_, "old.gif");
    ASSERT_EQ(partial.size(), 1u) << "one file beside it while the GIF is written";
    // rfind with position 0 can match only at the start, so this asks whether the name begins with
    // "old.gif.".
    EXPECT_EQ(partial[0].rfind("old.gif.", 0), 0u) << partial[0];
  }
  EXPECT_EQ(Others(folder_, "old.gif"), std::vector<std::string>{});
  EXPECT_EQ(Content(path), "earlier recording");
}

// A disk that fills up (here: the limit on a file's size) fails the frame that does not fit;
// the partial file goes and the earlier one stays.
TEST_F(GifWriting, WriteFailureNamesTheFrameAndKeepsTheEarlierFile) {
  const std::string path = Write("old.gif", "earlier recording");
  std::string error;
  int failedAt = -1;
  {
    // Declared before the writer, so it is destroyed after it: the writer also cleans up under the
    // limit.
    const FileSizeLimit limit(20000);
    GifWriter writer(path, kWidth, kHeight);
    ASSERT_TRUE(writer.Ok()) << writer.Error();
    // Finish is tried only after the last of the 1000 frames, to catch a failure that no AddFrame
    // reported. The index kept in failedAt is the number the error message must name, counted from
    // 0.
    for (int f = 0; f < 1000 && failedAt < 0; ++f)
      if (!writer.AddFrame(Gradient(f), 34) || (f == 999 && !writer.Finish())) failedAt = f;
    error = writer.Error();
  }
  // Frame 0 must fit as well, so that the failure comes in the middle of a recording; -1 means
  // nothing failed.
  ASSERT_GT(failedAt, 0) << "the limit stopped no frame";
  EXPECT_EQ(error, path + ": cannot write frame " + std::to_string(failedAt) + " (" +
                       std::strerror(EFBIG) + ")");
  EXPECT_EQ(Others(folder_, "old.gif"), std::vector<std::string>{});
  EXPECT_EQ(Content(path), "earlier recording");
}

TEST_F(GifWriting, ErrorsNameThePathAndStick) {
  const std::string missingFolder = PathOf("no/such/folder/run.gif");
  GifWriter unopened(missingFolder, kWidth, kHeight);
  EXPECT_FALSE(unopened.Ok());
  EXPECT_EQ(unopened.Error().rfind(missingFolder + ": ", 0), 0u) << unopened.Error();
  EXPECT_FALSE(unopened.AddFrame(Gradient(0), 34));
  EXPECT_FALSE(unopened.Finish());

  const std::string path = PathOf("bad.gif");
  GifWriter wrongSize(path, kWidth, kHeight);
  EXPECT_FALSE(wrongSize.AddFrame(std::vector<std::uint8_t>(10), 34));
  EXPECT_EQ(wrongSize.Error().rfind(path + ": frame 0", 0), 0u) << wrongSize.Error();
  // This frame has the right size and is still refused.
  EXPECT_FALSE(wrongSize.AddFrame(Gradient(0), 34)) << "the first error sticks";
  EXPECT_FALSE(wrongSize.Finish());
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));

  GifWriter negative(path, kWidth, kHeight);
  EXPECT_FALSE(negative.AddFrame(Gradient(0), -1));
  EXPECT_NE(negative.Error().find("negative"), std::string::npos) << negative.Error();

  // Finishing without a single frame is an error and creates no file.
  GifWriter empty(path, kWidth, kHeight);
  EXPECT_FALSE(empty.Finish());
  EXPECT_EQ(empty.Error(), path + ": no frames to write");
  EXPECT_FALSE(std::filesystem::exists(path));

  GifWriter badSize(path, 0, kHeight);
  EXPECT_FALSE(badSize.Ok());
  EXPECT_EQ(badSize.Error().rfind(path + ": ", 0), 0u) << badSize.Error();
}

// Frames of uneven work (a gradient, a flat colour), some with see-through pixels, shown for
// uneven delays.
std::vector<std::uint8_t> Uneven(int frame, bool alpha) {
  std::vector<std::uint8_t> rgba = Gradient(frame);
  // Red and green become 90 and blue is already the same across a frame, so every third frame is
  // one flat colour, far quicker to code than a gradient.
  if (frame % 3 == 1)
    for (std::size_t p = 0; p < rgba.size(); p += 4) rgba[p] = rgba[p + 1] = 90;
  // Clears alpha in the first third of the buffer on even frames: 12288 / 3 = 4096 bytes, or 1024
  // pixels, the top 16 rows.
  if (alpha && frame % 2 == 0)
    for (std::size_t p = 0; p < rgba.size() / 3; p += 4) rgba[p + 3] = 0;
  return rgba;
}

// Returns an empty string on success and otherwise the reason, so that comparing with "" prints
// it. The delays cycle through 17, 30, 43 and 56 ms, which makes the rounding carry from frame to
// frame. Both settings are made before the first frame is added.
std::string WriteUneven(const std::string& path, int threads, bool alpha, int frames) {
  GifWriter writer(path, kWidth, kHeight);
  writer.KeepAlpha(alpha);
  writer.EncodeThreads(threads);
  for (int f = 0; f < frames; ++f) {
    if (!writer.AddFrame(Uneven(f, alpha), 17 + 13 * (f % 4))) return writer.Error();
  }
  if (!writer.Finish()) return writer.Error();
  return writer.FrameCount() == frames ? ""
                                       : "frames written: " + std::to_string(writer.FrameCount());
}

const struct {
  const char* name;
  int threads;
  bool alpha;
  int frames;
} threadCases[] = {
    {"TwoThreads", 2, false, 40},
    {"ManyThreads", 8, false, 61},
    {"ThreadsWithTransparency", 3, true, 40},
    {"MoreThreadsThanFrames", 8, true, 3},
};

class GifThreads : public GifWriting, public ::testing::WithParamInterface<int> {};

// Coded on worker threads, the GIF is byte for byte the one the calling thread writes alone.
TEST_P(GifThreads, WriteTheSameBytesAsOneThread) {
  const auto& c = threadCases[GetParam()];
  ASSERT_EQ(WriteUneven(PathOf("one.gif"), 1, c.alpha, c.frames), "");
  ASSERT_EQ(WriteUneven(PathOf("many.gif"), c.threads, c.alpha, c.frames), "");
  const std::string one = Content(PathOf("one.gif")), many = Content(PathOf("many.gif"));
  // Guards against two files that are equal only because both are nearly empty.
  ASSERT_GT(one.size(), 1000u);
  // Compared as a bool so that a mismatch prints the sizes and not the binary contents.
  EXPECT_TRUE(one == many) << "sizes " << one.size() << " and " << many.size();
  GifFile gif = ReadGif(PathOf("many.gif"));
  ASSERT_NE(gif, nullptr);
  EXPECT_EQ(gif->ImageCount, c.frames);
}

INSTANTIATE_TEST_SUITE_P(Cases, GifThreads,
                         ::testing::Range(0, static_cast<int>(std::size(threadCases))),
                         [](const auto& info) {
                           return std::string(threadCases[info.param].name);
                         });

// A write that fails on the file while later frames are being coded names the frame it was
// writing, as the calling thread alone would, and leaves no partial file.
TEST_F(GifWriting, WriteFailureWithThreadsNamesTheSameFrameAsOneThread) {
  const std::string path = Write("old.gif", "earlier recording");
  std::string errors[2];
  {
    const FileSizeLimit limit(20000);
    for (int run = 0; run < 2; ++run) {
      GifWriter writer(path, kWidth, kHeight);
      writer.EncodeThreads(run == 0 ? 1 : 4);
      ASSERT_TRUE(writer.Ok()) << writer.Error();
      bool failed = false;
      // With threads, AddFrame can accept frames before an earlier one fails to be written, so the
      // failure may surface at a later call or only in Finish. The test therefore compares the
      // messages of the two runs, not the call that returned false.
      for (int f = 0; f < 1000 && !failed; ++f) failed = !writer.AddFrame(Uneven(f, false), 34);
      if (!failed) failed = !writer.Finish();
      ASSERT_TRUE(failed) << "the limit stopped no frame";
      errors[run] = writer.Error();
      EXPECT_FALSE(writer.AddFrame(Gradient(0), 34)) << "the first error sticks";
    }
  }
  EXPECT_EQ(errors[1], errors[0]);
  EXPECT_EQ(errors[1].rfind(path + ": cannot write frame ", 0), 0u) << errors[1];
  EXPECT_NE(errors[1].find(std::strerror(EFBIG)), std::string::npos) << errors[1];
  EXPECT_EQ(Others(folder_, "old.gif"), std::vector<std::string>{});
  EXPECT_EQ(Content(path), "earlier recording");
}

// Dropped before its end with frames still being coded, a threaded GIF leaves nothing behind.
TEST_F(GifWriting, AbandonedWithFramesInFlightLeavesNothing) {
  {
    GifWriter writer(PathOf("cut.gif"), kWidth, kHeight);
    writer.EncodeThreads(4);
    for (int f = 0; f < 20; ++f) ASSERT_TRUE(writer.AddFrame(Uneven(f, false), 34));
  }
  EXPECT_EQ(Others(folder_, ""), std::vector<std::string>{});
}

// The default follows the processors the process may use (a batch job's share), capped.
TEST(GifWriterThreads, DefaultIsTheProcessorsAllowedCapped) {
  cpu_set_t saved;
  ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
  const int allowed = CPU_COUNT(&saved);
  EXPECT_EQ(GifWriter::DefaultThreads(), std::min(allowed, GifWriter::kMaxDefaultThreads));
  // Processor 0 may be outside the allowed set, so the first allowed one is looked up; pinning to
  // a processor that is not allowed would fail.
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  const int onOne = GifWriter::DefaultThreads();
  // The saved mask is put back before the result is checked, so a wrong count does not leave later
  // tests in this process on one processor.
  ASSERT_EQ(::sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(onOne, 1);
}

}  // namespace

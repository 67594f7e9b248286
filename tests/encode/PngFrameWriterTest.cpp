/*
 * Sends small RGBA frames through the writer and reads the files back with libpng, comparing the
 * pixels exactly. The tests follow a run from the constructor through AddFrame to Finish: how
 * files are numbered, which older files go, and how the first error stays in force. The fault
 * cases make one chosen frame fail, through a limit on file size or a folder in its place, with
 * one and with three encoding threads.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <tuple>

#include "FileSizeLimit.h"
#include "TempFolder.h"
#include "encode/PngFrameWriter.h"

namespace {

using nuvhost::encode::PngFrameWriter;

constexpr int kWidth = 40, kHeight = 30;

// Alpha is opaque and the other bytes depend on the seed: byte 0 is 0 for seed 0 and 31 for seed
// 1. Frames written under each other's names would therefore compare unequal.
std::vector<std::uint8_t> Frame(int seed) {
  std::vector<std::uint8_t> rgba(kWidth * kHeight * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    rgba[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : (i * 7 + seed * 31) % 251);
  }
  return rgba;
}

// On failure it records a test failure, returns an empty vector and leaves width and height as
// they were, which is why callers start them at 0.
std::vector<std::uint8_t> ReadPng(const std::string& path, int& width, int& height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << path << ": " << image.message;
    return {};
  }
  // The format must be set before PNG_IMAGE_SIZE, which computes the buffer from it: 40 x 30 x 4 =
  // 4800 bytes here.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    ADD_FAILURE() << path << ": " << image.message;
    return {};
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return rgba;
}

class PngFrames : public TempFolder {};

TEST_F(PngFrames, AreNumberedAndReadBackExactlyInAFolderMadeForThem) {
  // Two levels deep, and the test makes neither, so the writer has to create the parent as well.
  const std::string folder = PathOf("out/frames");
  PngFrameWriter writer(folder, kWidth, kHeight);
  ASSERT_TRUE(writer.Ok()) << writer.Error();
  for (int f = 0; f < 3; ++f) ASSERT_TRUE(writer.AddFrame(Frame(f))) << writer.Error();
  ASSERT_TRUE(writer.Finish()) << writer.Error();
  EXPECT_EQ(writer.FrameCount(), 3);
  for (int f = 0; f < 3; ++f) {
    const std::string path = folder + "/frame_0000" + std::to_string(f) + ".png";
    EXPECT_EQ(writer.FramePath(f), path);
    int width = 0, height = 0;
    EXPECT_EQ(ReadPng(path, width, height), Frame(f)) << path;
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
  }
  EXPECT_FALSE(std::filesystem::exists(folder + "/frame_00003.png"));
}

TEST_F(PngFrames, OfALongerEarlierRunAreRemovedAndOtherFilesKept) {
  // Names with exactly five digits and the plain .png ending count as frames. One digit, six
  // digits or a further suffix make a file somebody else's. The gap between 2 and 10 means that
  // removal cannot stop at the first missing number.
  for (const char* name : {"frame_00001.png", "frame_00002.png", "frame_00010.png", "notes.txt",
                           "frame_2.png", "frame_000002.png", "frame_00002.png.bak"}) {
    Write(name, "old");
  }
  PngFrameWriter writer(folder_.string(), kWidth, kHeight);
  ASSERT_TRUE(writer.AddFrame(Frame(0)));
  ASSERT_TRUE(writer.AddFrame(Frame(1)));
  ASSERT_TRUE(writer.Finish()) << writer.Error();
  int width = 0, height = 0;
  EXPECT_EQ(ReadPng(PathOf("frame_00001.png"), width, height), Frame(1)) << "overwritten";
  EXPECT_FALSE(std::filesystem::exists(PathOf("frame_00002.png")));
  EXPECT_FALSE(std::filesystem::exists(PathOf("frame_00010.png")));
  for (const char* kept : {"notes.txt", "frame_2.png", "frame_000002.png", "frame_00002.png.bak"}) {
    EXPECT_TRUE(std::filesystem::exists(PathOf(kept))) << kept;
  }
}

TEST_F(PngFrames, ErrorsNameTheFileOrFolder) {
  const std::string file = Write("taken", "a file, not a folder");
  // A constructor has no return value, so the failure is kept in the object and asked for through
  // Ok and Error.
  PngFrameWriter blocked(file, kWidth, kHeight);
  EXPECT_FALSE(blocked.Ok());
  EXPECT_EQ(blocked.Error().rfind(file + ": ", 0), 0u) << blocked.Error();
  EXPECT_FALSE(blocked.AddFrame(Frame(0)));

  PngFrameWriter writer(PathOf("frames"), kWidth, kHeight);
  // 12 bytes instead of the 4800 a frame needs. The error names the file the frame would have
  // become.
  EXPECT_FALSE(writer.AddFrame(std::vector<std::uint8_t>(12)));
  EXPECT_EQ(writer.Error().rfind(writer.FramePath(0) + ": ", 0), 0u) << writer.Error();
  EXPECT_FALSE(writer.AddFrame(Frame(0))) << "the first error sticks";
  EXPECT_FALSE(writer.Finish());
}

// A frame of one colour: a PNG of a few dozen bytes.
std::vector<std::uint8_t> Flat() {
  return std::vector<std::uint8_t>(kWidth * kHeight * 4, 255);
}

// A frame of noise, which a PNG does not compress: some 5 kB.
std::vector<std::uint8_t> Noise() {
  std::vector<std::uint8_t> rgba(kWidth * kHeight * 4);
  // The state must not start at zero, since shifts and exclusive ors would keep it there. A fixed
  // start gives the same noise in every run.
  std::uint32_t state = 2463534242u;
  for (std::uint8_t& byte : rgba) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<std::uint8_t>(state);
  }
  return rgba;
}

// Frames that cannot be written stop the run; the error says how many of its frames the folder
// holds. TooLarge: the frame does not fit under the limit on a file's size (as on a full disk);
// Folder: a folder holds the frame's name.
enum class Fault { TooLarge, Folder };
// Frames count from 0, so the failing index is also the number of frames written before it:
// failing at 3 leaves frames 0 to 2. The expected text starts with the file name because PathOf
// puts the folder in front.
const struct {
  const char* name;
  Fault fault;
  int failing;  // the frame that cannot be written
  const char* expected;
} faultCases[] = {
    {"DiskFullAtTheFourthFrame", Fault::TooLarge, 3,
     "frame_00003.png: cannot write the file (File too large); 3 frames of this run were written "
     "(frame_00000.png to frame_00002.png)"},
    {"FolderInTheWayOfTheSecondFrame", Fault::Folder, 1,
     "frame_00001.png: is a folder, not a file; 1 frame of this run was written "
     "(frame_00000.png)"},
    {"FolderInTheWayOfTheFirstFrame", Fault::Folder, 0,
     "frame_00000.png: is a folder, not a file; no frame of this run was written"},
};

// With worker threads the same, the failure told when the frame's turn to be written comes.
class PngFrameFaults : public PngFrames,
                       public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(PngFrameFaults, SayHowManyFramesWereWritten) {
  const auto& c = faultCases[std::get<0>(GetParam())];
  PngFrameWriter writer(folder_.string(), kWidth, kHeight);
  // Set before the first AddFrame, so the whole run is encoded with this number of threads.
  writer.EncodeThreads(std::get<1>(GetParam()));
  if (c.fault == Fault::Folder) std::filesystem::create_directory(writer.FramePath(c.failing));
  {
    // Flat frames fit, a frame of noise does not.
    const FileSizeLimit limit(c.fault == Fault::TooLarge ? 2000 : RLIM_INFINITY);
    for (int f = 0; f < c.failing; ++f) ASSERT_TRUE(writer.AddFrame(Flat())) << writer.Error();
    // With worker threads AddFrame may accept the frame and the failure appear only in Finish, so
    // a false from either one passes.
    EXPECT_FALSE(writer.AddFrame(Noise()) && writer.Finish());
  }
  EXPECT_EQ(writer.Error(), PathOf(c.expected));
  EXPECT_EQ(writer.FrameCount(), c.failing);
  EXPECT_FALSE(writer.AddFrame(Flat())) << "the first error sticks";
  // The frames written are whole, and no temporary file is left.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    // In the Folder cases the obstacle itself is an entry here and is not counted.
    if (!entry.is_regular_file()) continue;
    ++files;
    int width = 0, height = 0;
    EXPECT_EQ(ReadPng(entry.path().string(), width, height), Flat()) << entry.path();
  }
  // A leftover partial file would raise this count, and would also fail to read as a flat frame
  // above.
  EXPECT_EQ(files, c.failing);
}

// Three faults with two thread counts make six tests, such as
// DiskFullAtTheFourthFrameOnThreeThreads.
INSTANTIATE_TEST_SUITE_P(
    Cases, PngFrameFaults,
    ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(faultCases))),
                       ::testing::Values(1, 3)),
    [](const auto& info) {
      return std::string(faultCases[std::get<0>(info.param)].name) +
             (std::get<1>(info.param) == 1 ? "" : "OnThreeThreads");
    });

}  // namespace

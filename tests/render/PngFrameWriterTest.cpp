/*
 * Writes small generated frames through PngFrameWriter into a temporary folder and checks the
 * files left on disk. Frame makes the pixels from a seed, and ReadPng decodes a written file with
 * libpng itself, so the writer's output is judged by an independent reader. Each test adds its
 * frames first and calls Finish before it looks at the folder.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "TempFolder.h"
#include "render/PngFrameWriter.h"

namespace {

using nuvhost::render::PngFrameWriter;

constexpr int kWidth = 40, kHeight = 30;

// Colour bytes stay below 251, so the cast loses nothing, and alpha is opaque. The seed shifts
// them: byte 4 is 28 for seed 0 and 59 for seed 1, so frames written in the wrong order compare
// unequal.
std::vector<std::uint8_t> Frame(int seed) {
  std::vector<std::uint8_t> rgba(kWidth * kHeight * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    rgba[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : (i * 7 + seed * 31) % 251);
  }
  return rgba;
}

// On failure the test is marked failed, the result is empty and width and height keep the caller's
// values.
std::vector<std::uint8_t> ReadPng(const std::string& path, int& width, int& height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << path << ": " << image.message;
    return {};
  }
  // Set between the two calls: it selects the decoded layout, and PNG_IMAGE_SIZE depends on it.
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
  const std::string folder = PathOf("out/frames");
  PngFrameWriter writer(folder, kWidth, kHeight);
  ASSERT_TRUE(writer.Ok()) << writer.Error();
  for (int f = 0; f < 3; ++f) ASSERT_TRUE(writer.AddFrame(Frame(f))) << writer.Error();
  ASSERT_TRUE(writer.Finish()) << writer.Error();
  EXPECT_EQ(writer.FrameCount(), 3);
  for (int f = 0; f < 3; ++f) {
    // Four zeros and one digit make the five-digit number, which holds only for f below 10.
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
  // The new run writes frames 0 and 1, so 1 is replaced while 2 and 10 are stale. The last four
  // names miss the exact five-digit pattern.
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
  PngFrameWriter blocked(file, kWidth, kHeight);
  EXPECT_FALSE(blocked.Ok());
  // rfind from position 0 matches only at the start, so this tests a prefix.
  EXPECT_EQ(blocked.Error().rfind(file + ": ", 0), 0u) << blocked.Error();
  EXPECT_FALSE(blocked.AddFrame(Frame(0)));

  PngFrameWriter writer(PathOf("frames"), kWidth, kHeight);
  // A frame needs 40 * 30 * 4 = 4800 bytes.
  EXPECT_FALSE(writer.AddFrame(std::vector<std::uint8_t>(12)));
  EXPECT_EQ(writer.Error().rfind(writer.FramePath(0) + ": ", 0), 0u) << writer.Error();
  EXPECT_FALSE(writer.AddFrame(Frame(0))) << "the first error sticks";
  EXPECT_FALSE(writer.Finish());
}

}  // namespace

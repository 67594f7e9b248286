// Texture files from outside that cannot be a texture are refused with a reason, before their
// pixels, or their bytes, take the memory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "TempFolder.h"
#include "model/TextureReader.h"

namespace {

using nuvhost::model::TextureReader;

// A PNG's signature and header chunk claiming `width` x `height` (its checksum unchecked by the
// size probe), with no pixels after it.
std::string PngHeader(std::uint32_t width, std::uint32_t height) {
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (const std::uint32_t side : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>(side >> shift & 0xff);
  png += std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0');
  return png;
}

class TextureReaderTest : public TempFolder {};

TEST_F(TextureReaderTest, RefusesWhatCannotBeATextureWithAReason) {
  // Sparse: the file claims its size without taking the disc.
  const std::string huge = PathOf("huge.png");
  ASSERT_EQ(::truncate(Write("huge.png", "").c_str(), (off_t{1} << 31) + 1), 0);
  ASSERT_EQ(::mkfifo(PathOf("fifo.png").c_str(), 0600), 0);
  const struct {
    std::string path, reason;
  } cases[] = {
      {Write("claims.png", PngHeader(10000, 10000)),
       "the image is 10000x10000, beyond 8192 pixels a side"},
      // Beyond what the decoder takes at all: its own reason.
      {Write("claims-more.png", PngHeader(100000, 100000)), ""},
      {Write("cut.png", PngHeader(2, 2)), "a damaged image"},
      // The decoder would read a cut-short PNM past its end, or give pixels it never read.
      {Write("cut.ppm", "P6\n27 2604 525 @"), "a PNM image cut short"},
      {Write("cut8.ppm", "P6 # a comment\n2 2\n255\n" + std::string(11, '\x80')),
       "a PNM image cut short"},
      {huge, "larger than 2 GiB"},
      {PathOf("fifo.png"), "is not a regular file"},
      {PathOf("absent.png"), "no such file"},
  };
  for (const auto& c : cases) {
    std::string reason;
    EXPECT_FALSE(TextureReader::Read(c.path, reason)) << c.path;
    if (c.reason.empty()) {
      EXPECT_NE(reason, "") << c.path;
    } else {
      EXPECT_EQ(reason, c.reason) << c.path;
    }
  }
}

}  // namespace

#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace nuvhost::encode {

// Reduces an RGBA frame to at most 256 colours by median cut over a histogram of the frame's
// colours (6 bits a channel): the colours a frame has most of get the finest steps, so shaded
// surfaces keep their gradients. A frame with few colours keeps them exactly, to 6 bits. The
// buffers are kept between frames.
class PaletteQuantiser {
 public:
  PaletteQuantiser();

  // palette gets 3 bytes (r, g, b) per colour, at most maxColours (2 to 256) colours; indices
  // one palette index per pixel. Alpha is ignored.
  void Quantise(std::span<const std::uint8_t> rgba, int maxColours,
                std::vector<std::uint8_t>& palette, std::vector<std::uint8_t>& indices);

 private:
  struct Bin {
    std::uint32_t key;
    std::uint32_t count;
    std::uint64_t sum[3];
  };
  struct Box {
    std::size_t begin, end;  // range of bins_
    std::uint64_t count;
    int longestAxis;
    int longestRange;
  };
  // A palette colour and its index.
  struct Entry {
    std::uint8_t r, g, b, index;
  };
  void Measure(Box& box) const;

  std::vector<std::uint32_t> slot_;  // histogram key -> index into bins_ + 1, 0 for none
  std::vector<Bin> bins_;
  std::vector<std::uint8_t> lookup_;  // histogram key -> palette index, for used keys
  std::vector<Entry> byRed_;          // the palette in order of red
};

}  // namespace nuvhost::encode

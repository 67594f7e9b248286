/*
 * Each smaller level is made from the one just above it, not from the full image, by a box average
 * over pixels. Colour codes are turned to linear light through a table, summed, divided by the
 * pixel count and encoded again, while alpha stays in its own codes throughout. As every level is
 * stored in 8 bits, its rounding carries into the levels below.
 */
#include "render/MipmapChain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace nuvhost::render {

namespace {

// Built on the first call and then shared, so that no source pixel costs a call to pow.
const std::array<float, 256>& LinearOfCode() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> linear{};
    for (int code = 0; code < 256; ++code) {
      const double c = code / 255.0;
      linear[static_cast<std::size_t>(code)] =
          static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return linear;
  }();
  return table;
}

// The inverse of the table, rounded to the nearest code: one white pixel among three black ones
// averages 0.25 and gives 137.
std::uint8_t CodeOfLinear(double linear) {
  linear = std::clamp(linear, 0.0, 1.0);
  const double c =
      linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::lround(c * 255.0));
}

// The source pixels [first, last) that destination pixel i of a side halved from `side` covers.
void Span(int i, int side, int halved, int& first, int& last) {
  first = std::min(2 * i, side - 1);
  // The last span runs to the side's end, so a side of 5 gives [0, 2) and [2, 5).
  last = i == halved - 1 ? side : std::min(2 * i + 2, side);
}

}  // namespace

Texture MipmapChain::Half(const Texture& level) {
  const std::array<float, 256>& linear = LinearOfCode();
  Texture half;
  half.width = std::max(1, level.width / 2);
  half.height = std::max(1, level.height / 2);
  half.rgba.resize(static_cast<std::size_t>(half.width) * static_cast<std::size_t>(half.height) *
                   4);
  for (int y = 0; y < half.height; ++y) {
    int y0 = 0, y1 = 0;
    Span(y, level.height, half.height, y0, y1);
    for (int x = 0; x < half.width; ++x) {
      int x0 = 0, x1 = 0;
      Span(x, level.width, half.width, x0, x1);
      double sum[4] = {0.0, 0.0, 0.0, 0.0};
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const std::uint8_t* p =
              &level.rgba[(static_cast<std::size_t>(sy) * static_cast<std::size_t>(level.width) +
                           static_cast<std::size_t>(sx)) *
                          4];
          for (int c = 0; c < 3; ++c) sum[c] += linear[p[c]];
          sum[3] += p[3];
        }
      }
      // From 1 up to 9 pixels, the latter at the corner where two odd sides end.
      const double count = static_cast<double>((y1 - y0) * (x1 - x0));
      std::uint8_t* out =
          &half.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(half.width) +
                      static_cast<std::size_t>(x)) *
                     4];
      for (int c = 0; c < 3; ++c) out[c] = CodeOfLinear(sum[c] / count);
      out[3] = static_cast<std::uint8_t>(std::lround(sum[3] / count));
    }
  }
  return half;
}

std::vector<Texture> MipmapChain::Below(const Texture& texture) {
  std::vector<Texture> levels;
  const Texture* last = &texture;
  while (last->width > 1 || last->height > 1) {
    levels.push_back(Half(*last));
    // Set again after each push_back, which may move the levels and leave the old pointer
    // dangling.
    last = &levels.back();
  }
  return levels;
}

}  // namespace nuvhost::render

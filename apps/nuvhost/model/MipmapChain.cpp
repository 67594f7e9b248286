/*
 * Shrinks RGBA textures, either to fit a largest side or by halves down to a single pixel. Both
 * ways average the source pixels under each new one: colours are turned from sRGB codes to linear
 * light by a table, summed there and coded again, while alpha is averaged as stored. Fit weighs
 * partly covered pixels by their share, one axis at a time; Half counts whole pixels equally.
 * Below feeds each halved level into the next.
 */
#include "model/MipmapChain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nuvhost::model {

namespace {

const std::array<float, 256>& LinearOfCode() {
  // Built once, on the first call, and shared by Fit and Half, so that decoding a pixel costs a
  // lookup and not a power.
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

std::uint8_t CodeOfLinear(double linear) {
  // Keeps a sum that rounding pushed just past 1 from wrapping round in the 8-bit code.
  linear = std::clamp(linear, 0.0, 1.0);
  const double c =
      linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::lround(c * 255.0));
}

// The source pixels [first, last) that destination pixel i of a side halved from `side` covers.
void Span(int i, int side, int halved, int& first, int& last) {
  first = std::min(2 * i, side - 1);
  // The last pixel takes what an odd side leaves over: a side of 5 halved to 2 gives [0, 2) and
  // [2, 5). A side of 1 gives [0, 1).
  last = i == halved - 1 ? side : std::min(2 * i + 2, side);
}

// The source pixels that each of `to` pixels along a side of `from` pixels covers, and the
// share of each in it (summing to 1): the pixels cut at its edges count by how much of them
// it covers.
struct Covers {
  std::vector<int> first, count;
  std::vector<std::size_t> at;  // where each one's shares begin
  std::vector<double> share;
};

Covers CoversOf(int from, int to) {
  Covers covers;
  const double ratio = static_cast<double>(from) / static_cast<double>(to);
  for (int i = 0; i < to; ++i) {
    const double start = i * ratio;
    // The last end is set to the exact side, so rounding in the product cannot lose or overrun the
    // final source pixel.
    const double end = i + 1 == to ? static_cast<double>(from) : (i + 1) * ratio;
    const int first = static_cast<int>(std::floor(start));
    const int last = std::min(from, static_cast<int>(std::ceil(end)));
    covers.first.push_back(first);
    covers.count.push_back(last - first);
    covers.at.push_back(covers.share.size());
    // From 5 to 2 the ratio is 2.5: the first pixel covers 0 to 2.5 with shares 0.4, 0.4 and 0.2,
    // the second 2.5 to 5 with 0.2, 0.4 and 0.4.
    for (int j = first; j < last; ++j)
      covers.share.push_back((std::min(end, j + 1.0) - std::max(start, static_cast<double>(j))) /
                             (end - start));
  }
  return covers;
}

}  // namespace

Texture MipmapChain::Fit(Texture texture, int maxSide) {
  if (texture.width <= maxSide && texture.height <= maxSide) return texture;
  return Fit(texture.rgba.data(), texture.width, texture.height, maxSide);
}

Texture MipmapChain::Fit(const std::uint8_t* rgba, int width, int height, int maxSide) {
  Texture fitted;
  maxSide = std::max(1, maxSide);
  const double scale = static_cast<double>(maxSide) / std::max(width, height);
  // The longer side becomes maxSide and the other keeps the proportion, but at least 1 so that a
  // thin image does not vanish: 4000 by 1000 into 1024 gives 1024 by 256.
  fitted.width = std::clamp(static_cast<int>(std::lround(width * scale)), 1, maxSide);
  fitted.height = std::clamp(static_cast<int>(std::lround(height * scale)), 1, maxSide);
  // Never enlarges: 100 by 50 into 400 would scale to 400 by 200, so it goes back to its own size.
  if (fitted.width >= width && fitted.height >= height) {
    fitted.width = width;
    fitted.height = height;
  }
  const auto row = [](int w) { return static_cast<std::size_t>(w) * 4; };
  fitted.rgba.resize(row(fitted.width) * static_cast<std::size_t>(fitted.height));
  const std::array<float, 256>& linear = LinearOfCode();
  const Covers across = CoversOf(width, fitted.width);
  const Covers down = CoversOf(height, fitted.height);
  // One source row narrowed to the fitted width (in linear light), kept for the next fitted row,
  // which starts where this one ends; and the fitted row being summed.
  std::vector<double> narrowed(row(fitted.width)), sum(row(fitted.width));
  int narrowedRow = -1;
  for (int y = 0; y < fitted.height; ++y) {
    std::fill(sum.begin(), sum.end(), 0.0);
    for (int k = 0; k < down.count[static_cast<std::size_t>(y)]; ++k) {
      const int sy = down.first[static_cast<std::size_t>(y)] + k;
      // Source rows are visited in rising order, and only a row cut by the edge of two fitted rows
      // is needed twice, so keeping one is enough.
      if (sy != narrowedRow) {
        const std::uint8_t* source = rgba + row(width) * static_cast<std::size_t>(sy);
        for (int x = 0; x < fitted.width; ++x) {
          const auto ux = static_cast<std::size_t>(x);
          double pixel[4] = {0.0, 0.0, 0.0, 0.0};
          for (int n = 0; n < across.count[ux]; ++n) {
            const std::uint8_t* p = source + static_cast<std::size_t>(across.first[ux] + n) * 4;
            const double share = across.share[across.at[ux] + static_cast<std::size_t>(n)];
            for (int c = 0; c < 3; ++c) pixel[c] += share * linear[p[c]];
            pixel[3] += share * p[3];
          }
          std::copy(pixel, pixel + 4, narrowed.begin() + static_cast<std::ptrdiff_t>(ux * 4));
        }
        narrowedRow = sy;
      }
      const double share =
          down.share[down.at[static_cast<std::size_t>(y)] + static_cast<std::size_t>(k)];
      for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += share * narrowed[i];
    }
    std::uint8_t* out = fitted.rgba.data() + row(fitted.width) * static_cast<std::size_t>(y);
    for (std::size_t i = 0; i < sum.size(); i += 4) {
      for (std::size_t c = 0; c < 3; ++c) out[i + c] = CodeOfLinear(sum[i + c]);
      out[i + 3] = static_cast<std::uint8_t>(std::lround(std::clamp(sum[i + 3], 0.0, 255.0)));
    }
  }
  return fitted;
}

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
      // Usually 4, but up to 9 where both sides are odd, and fewer where a side is already 1.
      const double count = static_cast<double>((y1 - y0) * (x1 - x0));
      std::uint8_t* out =
          &half.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(half.width) +
                      static_cast<std::size_t>(x)) *
                     4];
      // The mean of black and white is 0.5 in linear light, which codes to 188; averaging the
      // codes would give a darker 128.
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
    // Half returns its result before the list grows, so last is still valid while read; growing
    // may move the levels, hence the new pointer after it.
    levels.push_back(Half(*last));
    last = &levels.back();
  }
  // The texture itself is not among the levels: 5 by 3 gives 2 by 1 and 1 by 1, and a 1 by 1
  // texture gives none.
  return levels;
}

}  // namespace nuvhost::model

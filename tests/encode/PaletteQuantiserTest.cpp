/*
 * Maps the quantiser's indices back through its palette and measures how far each colour channel
 * lands from the source pixel. One test feeds four distinct colours and accepts no error at all;
 * the other feeds a full-colour gradient and bounds the mean and the worst error. The second test
 * reuses one quantiser and the same output vectors for three calls.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "encode/PaletteQuantiser.h"

namespace {

using nuvhost::encode::PaletteQuantiser;

// Mean and worst absolute error per channel of the quantised frame.
void Errors(const std::vector<std::uint8_t>& rgba, const std::vector<std::uint8_t>& palette,
            const std::vector<std::uint8_t>& indices, double& mean, int& worst) {
  double sum = 0;
  worst = 0;
  // Four source bytes belong to one index. A failed ASSERT returns from this helper only, so the
  // caller goes on with the mean it passed in.
  ASSERT_EQ(indices.size() * 4, rgba.size());
  for (std::size_t p = 0; p < indices.size(); ++p) {
    // The palette is packed RGB without alpha: index 3 reads bytes 9 to 11.
    ASSERT_LT(indices[p] * 3u, palette.size());
    for (int c = 0; c < 3; ++c) {
      const int d = std::abs(rgba[p * 4 + c] - palette[indices[p] * 3u + c]);
      sum += d;
      worst = std::max(worst, d);
    }
  }
  mean = sum / static_cast<double>(indices.size() * 3);
}

TEST(PaletteQuantiser, KeepsAFewColoursExactly) {
  const std::uint8_t colours[4][3] = {{0, 0, 0}, {255, 255, 255}, {200, 16, 40}, {12, 180, 220}};
  std::vector<std::uint8_t> rgba;
  for (int p = 0; p < 1000; ++p) {
    // 7 and 4 share no factor, so the picks run 0, 3, 2, 1 and every colour occurs.
    const auto& c = colours[(p * 7) % 4];
    rgba.insert(rgba.end(), {c[0], c[1], c[2], 255});
  }
  PaletteQuantiser quantiser;
  std::vector<std::uint8_t> palette, indices;
  quantiser.Quantise(rgba, 256, palette, indices);
  EXPECT_EQ(palette.size(), 4u * 3);
  double mean = 0;
  int worst = 0;
  Errors(rgba, palette, indices, mean, worst);
  EXPECT_EQ(worst, 0);
}

TEST(PaletteQuantiser, SpreadsTheColoursOfAFullFrameAndIsReusable) {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x * 255 / 299),
                               static_cast<std::uint8_t>(y * 255 / 199),
                               static_cast<std::uint8_t>((x + y) % 256), 255});
    }
  }
  PaletteQuantiser quantiser;
  std::vector<std::uint8_t> palette, indices;
  double mean = 0;
  int worst = 0;
  for (int round = 0; round < 2; ++round) {
    quantiser.Quantise(rgba, 256, palette, indices);
    EXPECT_EQ(palette.size(), 256u * 3);
    Errors(rgba, palette, indices, mean, worst);
    // Median cut of a full cube of colours into 256 boxes: steps of about 40 levels.
    EXPECT_LT(mean, 12.0) << round;
    EXPECT_LT(worst, 64) << round;
  }
  // Asking for fewer colours after two calls with 256 shows that the limit belongs to the call,
  // not to the object.
  quantiser.Quantise(rgba, 16, palette, indices);
  EXPECT_EQ(palette.size(), 16u * 3);
}

}  // namespace

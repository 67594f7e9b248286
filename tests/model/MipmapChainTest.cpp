// The smaller images of a texture for the GL's mipmaps, averaged in linear light.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "model/MipmapChain.h"

namespace {

using nuvhost::model::MipmapChain;
using nuvhost::model::Texture;

// A texture of one row of opaque grey pixels of these codes.
Texture Row(std::initializer_list<std::uint8_t> greys) {
  Texture texture;
  texture.width = static_cast<int>(greys.size());
  texture.height = 1;
  for (std::uint8_t grey : greys) texture.rgba.insert(texture.rgba.end(), {grey, grey, grey, 255});
  return texture;
}

Texture Uniform(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  Texture texture;
  texture.width = width;
  texture.height = height;
  for (int i = 0; i < width * height; ++i) texture.rgba.insert(texture.rgba.end(), {r, g, b, 255});
  return texture;
}

// Black and white average to half the light, sRGB code 188, not to code 128; a third of it is
// 156, a quarter 137.
const struct {
  const char* name;
  Texture level;
  std::vector<std::uint8_t> half;  // RGBA of the one pixel a level down
} halves[] = {
    {"BlackAndWhite", Row({0, 255}), {188, 188, 188, 255}},
    {"OddSideTakesTheLeftOver", Row({0, 0, 255}), {156, 156, 156, 255}},
    {"TwoByTwo",
     [] {
       Texture t = Uniform(2, 2, 0, 0, 0);
       t.rgba[0] = t.rgba[1] = t.rgba[2] = 255;
       return t;
     }(),
     {137, 137, 137, 255}},
    {"ColoursApart",
     [] {
       Texture t = Uniform(2, 1, 255, 0, 0);
       t.rgba[4] = 0;
       t.rgba[6] = 255;
       return t;
     }(),
     {188, 0, 188, 255}},
    {"AlphaAveragedAsItIs",
     [] {
       Texture t = Row({255, 255});
       t.rgba[3] = 0;
       return t;
     }(),
     {255, 255, 255, 128}},
    {"UniformStaysAsItIs", Uniform(2, 2, 100, 150, 200), {100, 150, 200, 255}},
};

class MipmapHalf : public ::testing::TestWithParam<int> {};

TEST_P(MipmapHalf, AveragesInLinearLight) {
  const auto& c = halves[GetParam()];
  const Texture half = MipmapChain::Half(c.level);
  ASSERT_EQ(half.width, 1);
  ASSERT_EQ(half.height, 1);
  EXPECT_EQ(half.rgba, c.half);
}

INSTANTIATE_TEST_SUITE_P(Levels, MipmapHalf,
                         ::testing::Range(0, static_cast<int>(std::size(halves))),
                         [](const auto& info) { return std::string(halves[info.param].name); });

// Sized as the GL sizes mipmap levels: each side halved, rounded down, at least 1, to 1 x 1.
TEST(MipmapChain, LevelsDownToOnePixel) {
  const struct {
    int width, height;
    std::vector<std::pair<int, int>> levels;
  } sizes[] = {
      {1, 1, {}},
      {8, 1, {{4, 1}, {2, 1}, {1, 1}}},
      {5, 3, {{2, 1}, {1, 1}}},
      {4, 4, {{2, 2}, {1, 1}}},
  };
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    const std::vector<Texture> levels = MipmapChain::Below(Uniform(s.width, s.height, 9, 9, 9));
    ASSERT_EQ(levels.size(), s.levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
      EXPECT_EQ(levels[i].width, s.levels[i].first);
      EXPECT_EQ(levels[i].height, s.levels[i].second);
      EXPECT_EQ(levels[i].rgba.size(), static_cast<std::size_t>(levels[i].width) *
                                           static_cast<std::size_t>(levels[i].height) * 4);
      EXPECT_EQ(levels[i].rgba[0], 9);
    }
  }
}

// Reduced to the largest side allowed by the mean, in linear light, of the area each pixel
// covers: fine stripes turn to the grey they look like (picking pixels would keep black or
// white), and a pixel cut by an edge counts by its share (a third of the light where a pixel
// covers one and a half of black and half of one of white).
const struct {
  const char* name;
  Texture texture;
  int maxSide;
  int width, height;
  std::vector<std::uint8_t> pixel;  // RGBA of every pixel of the reduced texture
} fits[] = {
    {"StripesTurnGrey", Row({0, 255, 0, 255}), 2, 2, 1, {188, 188, 188, 255}},
    {"PixelsCutByTheirShare", Row({0, 255, 0}), 2, 2, 1, {156, 156, 156, 255}},
    {"AlphaAveragedAsItIs",
     [] {
       Texture t = Row({255, 255, 255});
       t.rgba[3] = 0;
       return t;
     }(),
     1,
     1,
     1,
     {255, 255, 255, 170}},
    {"ProportionKept", Uniform(300, 100, 100, 150, 200), 37, 37, 12, {100, 150, 200, 255}},
    {"ThinSideAtLeastOne", Uniform(1000, 3, 5, 6, 7), 100, 100, 1, {5, 6, 7, 255}},
    {"TallImage", Uniform(10, 4000, 1, 2, 3), 2048, 5, 2048, {1, 2, 3, 255}},
    {"WithinStaysAsItIs", Uniform(3, 2, 9, 8, 7), 3, 3, 2, {9, 8, 7, 255}},
};

class MipmapFit : public ::testing::TestWithParam<int> {};

TEST_P(MipmapFit, AveragesTheAreaEachPixelCovers) {
  const auto& c = fits[GetParam()];
  const Texture fitted = MipmapChain::Fit(c.texture, c.maxSide);
  ASSERT_EQ(fitted.width, c.width);
  ASSERT_EQ(fitted.height, c.height);
  ASSERT_EQ(fitted.rgba.size(), static_cast<std::size_t>(c.width) * c.height * 4);
  // To the last pixel: the shares of each sum to one.
  for (std::size_t i = 0; i < fitted.rgba.size(); i += 4) {
    ASSERT_EQ(std::vector<std::uint8_t>(fitted.rgba.begin() + static_cast<std::ptrdiff_t>(i),
                                        fitted.rgba.begin() + static_cast<std::ptrdiff_t>(i + 4)),
              c.pixel)
        << "pixel " << i / 4;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, MipmapFit, ::testing::Range(0, static_cast<int>(std::size(fits))),
                         [](const auto& info) { return std::string(fits[info.param].name); });

// Halving exactly, the reduction is the mipmap level itself, pixel for pixel.
TEST(MipmapChain, FitToHalfIsTheLevelBelow) {
  Texture texture = Uniform(16, 6, 0, 0, 0);
  for (std::size_t i = 0; i < texture.rgba.size(); ++i)
    texture.rgba[i] = static_cast<std::uint8_t>((i * 7919u + i / 5 * 31u) % 256u);
  const Texture half = MipmapChain::Half(texture);
  const Texture fitted = MipmapChain::Fit(texture, 8);
  ASSERT_EQ(fitted.width, half.width);
  ASSERT_EQ(fitted.height, half.height);
  EXPECT_EQ(fitted.rgba, half.rgba);
}

}  // namespace

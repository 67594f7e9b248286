/*
 * Renders the built-in scene once per test and checks the escape sequences that the terminal view
 * makes of the pixels, as coloured symbols or as a sixel image. The fit of an image into a grid of
 * cells is checked on its own, without a renderer.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "encode/TerminalView.h"
#include "model/BuiltinScene.h"
#include "render/Renderer.h"

namespace {

using nuvhost::encode::TerminalMode;
using nuvhost::encode::TerminalView;

class TerminalFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    nuvhost::render::Renderer renderer(kWidth, kHeight, 1);
    ASSERT_TRUE(renderer.Ok()) << renderer.Error();
    const auto scene = nuvhost::model::MakeBuiltinScene();
    renderer.SetScene(scene);
    // The cast keeps the aspect ratio at 1.33; integer division of 160 by 120 would give 1.
    frame_ = renderer.Render(scene.StartCamera(static_cast<float>(kWidth) / kHeight));
    ASSERT_FALSE(frame_.empty());
  }
  static constexpr int kWidth = 160, kHeight = 120;
  std::vector<std::uint8_t> frame_;
};

TEST_F(TerminalFrames, AreTruecolourSymbolsInRowsOfTheAskedSize) {
  TerminalView view(40, 15);
  const std::string text = view.Render(frame_, kWidth, kHeight);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.find("\x1b[38;2;"), std::string::npos) << "24-bit foreground colours";
  EXPECT_NE(text.find("\x1b[48;2;"), std::string::npos) << "24-bit background colours";
  const auto lines = std::count(text.begin(), text.end(), '\n');
  // Either count is right, depending on whether the last of the 15 rows ends in a newline.
  EXPECT_TRUE(lines == 14 || lines == 15) << lines;
  EXPECT_EQ(text.find("\x1bP"), std::string::npos) << "no sixels unless asked";
}

TEST_F(TerminalFrames, AreOneSixelImageWhenAsked) {
  TerminalView view(40, 15, TerminalMode::Sixels);
  const std::string text = view.Render(frame_, kWidth, kHeight);
  ASSERT_FALSE(text.empty());
  const auto start = text.find("\x1bP");
  ASSERT_NE(start, std::string::npos);
  EXPECT_NE(text.find('q', start), std::string::npos);
  EXPECT_NE(text.find("\x1b\\", start), std::string::npos);
}

TEST_F(TerminalFrames, AreEmptyForABufferOfTheWrongSize) {
  TerminalView view(40, 15);
  // 161 x 120 pixels would need 77280 bytes, and the frame has 76800.
  EXPECT_TRUE(view.Render(frame_, kWidth + 1, kHeight).empty());
  EXPECT_TRUE(view.Render(frame_, 0, 0).empty());
}

TEST(TerminalView, FitKeepsTheImageShapeInCellsTwiceAsHighAsWide) {
  int columns = 100, rows = 100;
  TerminalView::Fit(640, 480, columns, rows);
  EXPECT_EQ(columns, 100);
  // 100 columns x 480 / 640 is 75, halved for the tall cells: 37.5 rows.
  EXPECT_NEAR(rows, 37, 1);
  columns = 200;
  rows = 20;
  TerminalView::Fit(640, 480, columns, rows);
  EXPECT_EQ(rows, 20);
  // Here the rows are the limit: 20 x 2 x 640 / 480 gives 53.3 columns.
  EXPECT_NEAR(columns, 53, 1);
}

}  // namespace

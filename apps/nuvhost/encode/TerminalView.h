#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace nuvhost::encode {

enum class TerminalMode {
  Symbols,  // truecolour block and border symbols, for any terminal with 24-bit colour
  Sixels,   // a sixel image, for terminals that show them
};

// Turns RGBA frames into terminal output of a fixed size in character cells. The output has no
// cursor movement: the caller places it (and, for a live view, moves home before each frame).
class TerminalView {
 public:
  // cellWidth and cellHeight are the pixel size of a cell, which sets the size of a sixel image.
  TerminalView(int columns, int rows, TerminalMode mode = TerminalMode::Symbols, int cellWidth = 10,
               int cellHeight = 20);
  ~TerminalView();
  TerminalView(const TerminalView&) = delete;
  TerminalView& operator=(const TerminalView&) = delete;

  // The largest size in cells, at most columns x rows, that shows a width x height image
  // undistorted in cells twice as high as wide.
  static void Fit(int width, int height, int& columns, int& rows);

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }

  // rgba: width * height * 4 bytes, top row first. Empty for a buffer of the wrong size.
  std::string Render(std::span<const std::uint8_t> rgba, int width, int height);

 private:
  int columns_;
  int rows_;
  void* canvas_ = nullptr;
  void* termInfo_ = nullptr;
};

}  // namespace nuvhost::encode

/*
 * Sets up one Chafa canvas of fixed cell size and draws every frame on it, returning the printed
 * text. The constructor settles the geometry, the pixel mode and the escape sequences, so Render
 * only checks, draws and prints. Fit needs no object: a caller can use it first to choose the
 * size.
 */
#include "encode/TerminalView.h"

#include <chafa.h>

#include <algorithm>

namespace nuvhost::encode {

TerminalView::TerminalView(int columns, int rows, TerminalMode mode, int cellWidth, int cellHeight)
    : columns_(std::max(columns, 1)), rows_(std::max(rows, 1)) {
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, columns_, rows_);
  chafa_canvas_config_set_cell_geometry(config, std::max(cellWidth, 1), std::max(cellHeight, 1));
  chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_pixel_mode(
      config, mode == TerminalMode::Sixels ? CHAFA_PIXEL_MODE_SIXELS : CHAFA_PIXEL_MODE_SYMBOLS);
  ChafaSymbolMap* symbols = chafa_symbol_map_new();
  chafa_symbol_map_add_by_tags(
      symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_BORDER |
                                            CHAFA_SYMBOL_TAG_SPACE));
  chafa_canvas_config_set_symbol_map(config, symbols);
  canvas_ = chafa_canvas_new(config);
  // The config and the canvas keep copies of what they were given, so only this function's own
  // references are dropped.
  chafa_symbol_map_unref(symbols);
  chafa_canvas_config_unref(config);
  // The output does not depend on the terminal this process happens to run in: the caller
  // chose the mode. The fallback sequences are the common ones for both modes.
  ChafaTermDb* db = chafa_term_db_new();
  termInfo_ = chafa_term_db_get_fallback_info(db);
  chafa_term_db_unref(db);
}

TerminalView::~TerminalView() {
  if (canvas_ != nullptr) chafa_canvas_unref(static_cast<ChafaCanvas*>(canvas_));
  if (termInfo_ != nullptr) chafa_term_info_unref(static_cast<ChafaTermInfo*>(termInfo_));
}

void TerminalView::Fit(int width, int height, int& columns, int& rows) {
  gint w = std::max(columns, 1), h = std::max(rows, 1);
  // w and h go in as limits and come out as the size. 0.5 is a cell's width over its height: a
  // 480x480 image within 80x24 cells becomes 48x24. Small images are enlarged too, and the
  // proportions are kept.
  chafa_calc_canvas_geometry(std::max(width, 1), std::max(height, 1), &w, &h, 0.5f, TRUE, FALSE);
  columns = std::max(w, 1);
  rows = std::max(h, 1);
}

std::string TerminalView::Render(std::span<const std::uint8_t> rgba, int width, int height) {
  // Chafa gets a bare pointer and reads height rows of width * 4 bytes, so the buffer must match
  // exactly.
  if (canvas_ == nullptr || width <= 0 || height <= 0 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    return {};
  }
  ChafaCanvas* canvas = static_cast<ChafaCanvas*>(canvas_);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), width, height,
                               width * 4);
  GString* printed = chafa_canvas_print(canvas, static_cast<ChafaTermInfo*>(termInfo_));
  // Copied before g_string_free, which releases the characters too.
  std::string text(printed->str, printed->len);
  g_string_free(printed, TRUE);
  return text;
}

}  // namespace nuvhost::encode

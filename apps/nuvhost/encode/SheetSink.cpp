/*
 * Copies each RGBA frame into its tile of one large buffer, then compresses the whole buffer with
 * libpng and commits it as a single file. The count of frames taken so far picks the next tile, so
 * the order of AddFrame calls is the layout. Finish succeeds once, and only when the count equals
 * the number of tiles; after that, or after an error, both calls return false.
 */
#include "encode/SheetSink.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace nuvhost::encode {

SheetSink::SheetSink(std::string path, int width, int height, int columns, int rows)
    : path_(std::move(path)),
      width_(width),
      height_(height),
      columns_(std::max(columns, 1)),
      rows_(std::max(rows, 1)) {
  // Opened before any frame arrives, so that a path that cannot be written is known at once and no
  // sheet is allocated for it.
  if (!file_.Open(path_)) {
    error_ = file_.Error();
    return;
  }
  // A tile the run does not fill stays transparent.
  sheet_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                    static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_) * 4,
                0);
}

bool SheetSink::Fail(const std::string& what) {
  if (error_.empty()) error_ = Name() + ": " + what;
  return false;
}

bool SheetSink::AddFrame(std::span<const std::uint8_t> rgba, int /*delayMs*/) {
  if (!error_.empty() || finished_) return false;
  const std::size_t row = static_cast<std::size_t>(width_) * 4;
  if (rgba.size() != row * static_cast<std::size_t>(height_))
    return Fail("a frame of the wrong size");
  if (frames_ >= columns_ * rows_)
    return Fail("more frames than the sheet's " + std::to_string(columns_ * rows_) + " tiles");
  const std::size_t sheetRow = row * static_cast<std::size_t>(columns_);
  // With 4 columns, frame 6 goes to column 2 of the second row of tiles. For 10x10 tiles its first
  // byte is at 10 * 160 + 2 * 40 = 1680.
  const std::size_t column = static_cast<std::size_t>(frames_ % columns_);
  const std::size_t top =
      static_cast<std::size_t>(frames_ / columns_) * static_cast<std::size_t>(height_);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height_); ++y)
    std::memcpy(sheet_.data() + (top + y) * sheetRow + column * row, rgba.data() + y * row, row);
  ++frames_;
  return true;
}

bool SheetSink::Finish() {
  if (!error_.empty() || finished_) return false;
  if (frames_ == 0) return Fail("no frame to write");
  if (frames_ != columns_ * rows_)
    return Fail(std::to_string(frames_) + " frames for the sheet's " +
                std::to_string(columns_ * rows_) + " tiles");
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width_ * columns_);
  image.height = static_cast<png_uint_32>(height_ * rows_);
  image.format = PNG_FORMAT_RGBA;
  // A first guess at the size, for one pass of the deflate in most runs; a sheet that needs
  // more is told so and done again.
  std::vector<std::uint8_t> encoded(sheet_.size() / 4 + 65536);
  png_alloc_size_t size = encoded.size();
  bool ok =
      png_image_write_to_memory(&image, encoded.data(), &size, 0, sheet_.data(), 0, nullptr) != 0;
  // A failure without the error flag but with a larger size means that the buffer was short; other
  // failures are not tried again.
  if (!ok && (image.warning_or_error & PNG_IMAGE_ERROR) == 0 && size > encoded.size()) {
    png_image_free(&image);
    encoded.resize(size);
    ok =
        png_image_write_to_memory(&image, encoded.data(), &size, 0, sheet_.data(), 0, nullptr) != 0;
  }
  if (!ok) {
    const std::string reason = image.message;
    png_image_free(&image);
    return Fail("cannot encode the sheet (" + reason + ")");
  }
  png_image_free(&image);
  // Only the first size bytes are the PNG; the rest of the buffer is spare room.
  if (!file_.Write(encoded.data(), size) || !file_.Commit()) {
    error_ = file_.Error();
    return false;
  }
  finished_ = true;
  return true;
}

}  // namespace nuvhost::encode

#include "encode/GifFrameEncoder.h"

#include <gif_lib.h>

namespace nuvhost::encode {

namespace {

GifFileType* File(void* gif) {
  return static_cast<GifFileType*>(gif);
}

}  // namespace

std::string GifFrameEncoder::ErrorText(int code) {
  const char* text = GifErrorString(code);
  return text != nullptr ? text : "GIF error " + std::to_string(code);
}

int GifFrameEncoder::Collect(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* self = static_cast<GifFrameEncoder*>(gif->UserData);
  // Without a sink (the screen descriptor giflib needs first, the trailer at close), the bytes
  // go nowhere: the file's own header and trailer are written by its writer.
  if (length < 0) return 0;
  if (self->sink_ != nullptr) self->sink_->insert(self->sink_->end(), bytes, bytes + length);
  return length;
}

GifFrameEncoder::GifFrameEncoder(int width, int height, bool keepAlpha)
    : width_(width), height_(height), keepAlpha_(keepAlpha) {
  int code = 0;
  GifFileType* gif = EGifOpen(this, &GifFrameEncoder::Collect, &code);
  if (gif == nullptr) {
    openError_ = ErrorText(code);
    return;
  }
  gif_ = gif;
  EGifSetGifVersion(gif, true);
  if (EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) == GIF_ERROR)
    openError_ = ErrorText(gif->Error);
}

GifFrameEncoder::~GifFrameEncoder() {
  if (gif_ != nullptr) {
    sink_ = nullptr;
    int code = 0;
    EGifCloseFile(File(gif_), &code);
  }
}

bool GifFrameEncoder::Encode(std::span<const std::uint8_t> rgba, int delayCs,
                             std::vector<std::uint8_t>& bytes, std::string& error) {
  bytes.clear();
  if (!openError_.empty()) {
    error = openError_;
    return false;
  }
  const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  bool seeThrough = false;
  if (keepAlpha_)
    for (std::size_t p = 0; p < pixels && !seeThrough; ++p) seeThrough = rgba[p * 4 + 3] < 128;
  // One index is kept for the transparent pixels.
  quantiser_.Quantise(rgba, seeThrough ? 255 : 256, palette_, indices_);
  const int used = static_cast<int>(palette_.size() / 3);
  int transparent = NO_TRANSPARENT_COLOR;
  if (seeThrough) {
    transparent = used;
    palette_.insert(palette_.end(), {0, 0, 0});
    for (std::size_t p = 0; p < pixels; ++p)
      if (rgba[p * 4 + 3] < 128) indices_[p] = static_cast<std::uint8_t>(transparent);
  }
  int colours = 2;
  while (colours * 3 < static_cast<int>(palette_.size())) colours *= 2;
  palette_.resize(static_cast<std::size_t>(colours) * 3, 0);

  GifFileType* gif = File(gif_);
  GraphicsControlBlock control;
  // Each frame is whole: with transparency, what the frame before showed must not shine through.
  control.DisposalMode = keepAlpha_ ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delayCs;
  control.TransparentColor = transparent;
  GifByteType extension[4];
  const std::size_t extensionLength = EGifGCBToExtension(&control, extension);

  ColorMapObject* map = GifMakeMapObject(colours, nullptr);
  if (map == nullptr) {
    error = "out of memory for a palette";
    return false;
  }
  for (int c = 0; c < colours; ++c) {
    map->Colors[c].Red = palette_[3 * static_cast<std::size_t>(c)];
    map->Colors[c].Green = palette_[3 * static_cast<std::size_t>(c) + 1];
    map->Colors[c].Blue = palette_[3 * static_cast<std::size_t>(c) + 2];
  }
  sink_ = &bytes;
  bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extensionLength),
                             extension) != GIF_ERROR &&
            EGifPutImageDesc(gif, 0, 0, width_, height_, false, map) != GIF_ERROR;
  GifFreeMapObject(map);
  for (int y = 0; ok && y < height_; ++y) {
    ok = EGifPutLine(gif, indices_.data() + static_cast<std::size_t>(y) * width_, width_) !=
         GIF_ERROR;
  }
  sink_ = nullptr;
  if (!ok) {
    error = ErrorText(gif->Error);
    // A frame cut short leaves the coder in the middle of an image; it is not used again.
    openError_ = error;
    bytes.clear();
    return false;
  }
  return true;
}

}  // namespace nuvhost::encode

/*
 * Feeds frames to giflib and passes the encoded bytes on to an output file. The constructor opens
 * the file and writes the header, AddFrame turns pixels into a palette and indices and writes them
 * as one image, and Finish closes the GIF before it commits the file. The handle gif_ is null
 * before the GIF starts and after it ends, while a set error_ makes AddFrame and Finish return
 * false at once. A failure between those two points goes through Abandon, which discards the
 * output.
 */
#include "render/GifWriter.h"

#include <gif_lib.h>

namespace nuvhost::render {

namespace {

GifFileType* File(void* gif) {
  return static_cast<GifFileType*>(gif);
}

// giflib gives null for codes it does not know, so the number stands in.
std::string GifError(int code) {
  const char* text = GifErrorString(code);
  return text != nullptr ? text : "GIF error " + std::to_string(code);
}

}  // namespace

// giflib compares the count returned with the length it asked for, so 0 makes the EGif call in
// progress fail.
int GifWriter::WriteBytes(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* self = static_cast<GifWriter*>(gif->UserData);
  // What giflib writes while a failed file is closed goes nowhere.
  if (self->abandoning_ || length < 0) return 0;
  return self->file_.Write(bytes, static_cast<std::size_t>(length)) ? length : 0;
}

std::string GifWriter::WriteError(int code) const {
  return file_.Reason().empty() ? GifError(code) : file_.Reason();
}

GifWriter::GifWriter(std::string path, int width, int height)
    : path_(std::move(path)), width_(width), height_(height) {
  // The format stores each side in 16 bits, hence 65535.
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) {
    error_ = Name() + ": image size " + std::to_string(width) + "x" + std::to_string(height) +
             " is not valid for a GIF";
    return;
  }
  if (!file_.Open(path_)) {
    error_ = file_.Error();
    return;
  }
  int code = 0;
  // giflib keeps `this` as UserData, from which the static WriteBytes finds its writer again.
  GifFileType* gif = EGifOpen(this, &GifWriter::WriteBytes, &code);
  if (gif == nullptr) {
    error_ = Name() + ": cannot start the GIF (" + GifError(code) + ")";
    file_.Discard();
    return;
  }
  gif_ = gif;
  // True selects GIF89a, which the extensions need; it must come before the screen descriptor,
  // which writes the version out.
  EGifSetGifVersion(gif, true);
  static const char kNetscape[] = "NETSCAPE2.0";
  // Sub-block 1 of the looping extension: loop count 0, for ever.
  static const unsigned char kLoopForever[3] = {1, 0, 0};
  // The null colour map means no global palette, as each frame brings its own. The 11 is the
  // length of the identifier without its closing zero.
  if (EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) == GIF_ERROR ||
      EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, 11, kNetscape) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, 3, kLoopForever) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif) == GIF_ERROR) {
    error_ = Name() + ": cannot write the GIF header (" + WriteError(gif->Error) + ")";
    Abandon();
  }
}

GifWriter::~GifWriter() {
  Abandon();
}

void GifWriter::Abandon() {
  if (gif_ != nullptr) {
    // Set before the close, because EGifCloseFile still writes the GIF's end through WriteBytes.
    abandoning_ = true;
    int code = 0;
    EGifCloseFile(File(gif_), &code);
    gif_ = nullptr;
  }
  file_.Discard();
}

bool GifWriter::AddFrame(std::span<const std::uint8_t> rgba, int delayMs) {
  if (!Ok()) return false;
  if (gif_ == nullptr) {
    error_ = Name() + ": the GIF is already finished";
    return false;
  }
  const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  if (rgba.size() != pixels * 4) {
    error_ = Name() + ": frame " + std::to_string(frames_) + " has " + std::to_string(rgba.size()) +
             " bytes, not " + std::to_string(width_) + "x" + std::to_string(height_) + "x4";
    Abandon();
    return false;
  }
  if (delayMs < 0) {
    error_ = Name() + ": frame " + std::to_string(frames_) + " has a negative delay";
    Abandon();
    return false;
  }
  // Round the running total, not each delay, so that the error never builds up.
  totalMs_ += delayMs;
  // Half a centisecond is added to round to the nearest. Frames of 4 ms bring the total to 4, 8
  // and 12, due at 0, 1 and 1, so their delays are 0, 1 and 0.
  const std::int64_t dueCs = (totalMs_ + 5) / 10;
  const std::int64_t delayCs = dueCs - writtenCs_;
  // The delay field has 16 bits, so one frame can last 655.35 seconds at most.
  if (delayCs > 65535) {
    error_ = Name() + ": frame " + std::to_string(frames_) + " is shown longer than a GIF allows";
    Abandon();
    return false;
  }
  writtenCs_ = dueCs;

  bool seeThrough = false;
  if (keepAlpha_)
    for (std::size_t p = 0; p < pixels && !seeThrough; ++p) seeThrough = rgba[p * 4 + 3] < 128;
  // One index is kept for the transparent pixels.
  quantiser_.Quantise(rgba, seeThrough ? 255 : 256, palette_, indices_);
  const int used = static_cast<int>(palette_.size() / 3);
  int transparent = NO_TRANSPARENT_COLOR;
  if (seeThrough) {
    // The transparent entry goes right after the quantiser's colours; asking for 255 of them
    // leaves index 255 free at the highest.
    transparent = used;
    palette_.insert(palette_.end(), {0, 0, 0});
    for (std::size_t p = 0; p < pixels; ++p)
      if (rgba[p * 4 + 3] < 128) indices_[p] = static_cast<std::uint8_t>(transparent);
  }
  // A GIF palette's size is a power of two. Five colours take 15 bytes, so this goes from 2 to 4
  // to 8, and the three spare entries are filled with black.
  int colours = 2;
  while (colours * 3 < static_cast<int>(palette_.size())) colours *= 2;
  palette_.resize(static_cast<std::size_t>(colours) * 3, 0);

  GifFileType* gif = File(gif_);
  GraphicsControlBlock control;
  // Each frame is whole: with transparency, what the frame before showed must not shine through.
  control.DisposalMode = keepAlpha_ ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = static_cast<int>(delayCs);
  control.TransparentColor = transparent;
  GifByteType extension[4];
  const std::size_t extensionLength = EGifGCBToExtension(&control, extension);

  ColorMapObject* map = GifMakeMapObject(colours, nullptr);
  if (map == nullptr) {
    error_ = Name() + ": out of memory for a palette";
    Abandon();
    return false;
  }
  for (int c = 0; c < colours; ++c) {
    map->Colors[c].Red = palette_[3 * static_cast<std::size_t>(c)];
    map->Colors[c].Green = palette_[3 * static_cast<std::size_t>(c) + 1];
    map->Colors[c].Blue = palette_[3 * static_cast<std::size_t>(c) + 2];
  }
  // The control block applies to the image that follows it, so it is written first.
  bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extensionLength),
                             extension) != GIF_ERROR &&
            EGifPutImageDesc(gif, 0, 0, width_, height_, false, map) != GIF_ERROR;
  // giflib made its own copy of the map for the image, so this one is freed whether or not the
  // writes succeeded.
  GifFreeMapObject(map);
  for (int y = 0; ok && y < height_; ++y) {
    ok = EGifPutLine(gif, indices_.data() + static_cast<std::size_t>(y) * width_, width_) !=
         GIF_ERROR;
  }
  if (!ok) {
    // The message is built before Abandon, which closes the handle that gif->Error is read from.
    error_ = Name() + ": cannot write frame " + std::to_string(frames_) + " (" +
             WriteError(gif->Error) + ")";
    Abandon();
    return false;
  }
  ++frames_;
  return true;
}

bool GifWriter::Finish() {
  if (!Ok()) return false;
  if (gif_ == nullptr) {
    error_ = Name() + ": the GIF is already finished";
    return false;
  }
  if (frames_ == 0) {
    error_ = Name() + ": no frames to write";
    Abandon();
    return false;
  }
  int code = 0;
  // The close reports its error through code, as the handle can't be read afterwards. Clearing
  // gif_ whatever the result keeps the destructor from closing it again.
  const bool closed = EGifCloseFile(File(gif_), &code) != GIF_ERROR;
  gif_ = nullptr;
  if (!closed) {
    error_ = Name() + ": cannot complete the GIF (" + WriteError(code) + ")";
    file_.Discard();
    return false;
  }
  // Only after the close has the GIF's last byte gone through file_, so the commit has to wait for
  // it.
  if (!file_.Commit()) {
    error_ = file_.Error();
    return false;
  }
  return true;
}

}  // namespace nuvhost::render

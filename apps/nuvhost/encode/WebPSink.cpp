#include "encode/WebPSink.h"

#include <webp/decode.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace nuvhost::encode {

namespace {

// A frame's duration is 24 bits of milliseconds.
constexpr int kMaxDurationMs = (1 << 24) - 1;

}  // namespace

WebPSink::WebPSink(std::string path, int width, int height, bool alpha, int quality, int threads)
    : path_(std::move(path)),
      width_(width),
      height_(height),
      alpha_(alpha),
      quality_(std::clamp(quality, 0, 100)),
      keptLevels_(KeptLevels(quality_)),
      threaded_(threads > 1) {
  if (width > WEBP_MAX_DIMENSION || height > WEBP_MAX_DIMENSION) {
    Fail("a WebP is at most " + std::to_string(WEBP_MAX_DIMENSION) +
         " pixels wide and high (--size)");
    return;
  }
  if (!file_.Open(path_)) {
    error_ = file_.Error();
    return;
  }
  mux_ = WebPMuxNew();
  if (!mux_) {
    Fail("cannot start the WebP encoder (out of memory)");
    return;
  }
  WebPMuxAnimParams params;
  params.bgcolor = 0x00000000;
  params.loop_count = 0;  // for ever
  if (WebPMuxSetCanvasSize(mux_, width, height) != WEBP_MUX_OK ||
      WebPMuxSetAnimationParams(mux_, &params) != WEBP_MUX_OK) {
    Fail("cannot start the WebP encoder");
    return;
  }
  // A viewer starts from a transparent canvas.
  canvas_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
}

WebPSink::~WebPSink() {
  if (mux_) WebPMuxDelete(mux_);
}

int WebPSink::KeptLevels(int quality) {
  // 16 levels at the lowest quality, 3 at the default, 1 at the best: about what the encoder
  // itself gets wrong on a smooth surface there, so a pixel kept looks no worse than one coded.
  const double best = std::sqrt(std::clamp(quality, 0, 100) / 100.);
  return static_cast<int>(std::lround(1. + 15. * (1. - best)));
}

bool WebPSink::Fail(const std::string& what) {
  if (error_.empty()) error_ = Name() + ": " + what;
  return false;
}

WebPSink::Rect WebPSink::Changed(const std::uint8_t* rgba) const {
  const std::uint8_t* shown = canvas_.data();
  const std::uint8_t* before = previous_.data();
  const int kept = keptLevels_;
  const auto differs = [&](std::size_t at) {
    // Where the picture is as it was, the canvas is as good as it was then.
    if (std::memcmp(rgba + at, before + at, 4) == 0) return false;
    if (alpha_ && rgba[at + 3] == 0 && shown[at + 3] == 0) return false;
    if (alpha_ && rgba[at + 3] != shown[at + 3]) return true;
    for (std::size_t c = 0; c < 3; ++c)
      if (std::abs(rgba[at + c] - shown[at + c]) > kept) return true;
    return false;
  };
  int left = width_, right = -1, top = height_, bottom = -1;
  for (int y = 0; y < height_; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) * 4;
    int first = 0;
    while (first < width_ && !differs(row + static_cast<std::size_t>(first) * 4)) ++first;
    if (first == width_) continue;
    int last = width_ - 1;
    while (last > first && !differs(row + static_cast<std::size_t>(last) * 4)) --last;
    left = std::min(left, first);
    right = std::max(right, last);
    top = std::min(top, y);
    bottom = y;
  }
  if (right < 0) return {};
  Rect rect;
  rect.x = left & ~1;
  rect.y = top & ~1;
  rect.width = right + 1 - rect.x;
  rect.height = bottom + 1 - rect.y;
  return rect;
}

bool WebPSink::Encode(const std::uint8_t* rgba, Rect rect) {
  WebPConfig config;
  if (!WebPConfigInit(&config)) return Fail("cannot start the WebP encoder");
  config.quality = static_cast<float>(quality_);
  config.method = 4;
  config.thread_level = threaded_ ? 1 : 0;
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) return Fail("cannot start the WebP encoder");
  picture.width = rect.width;
  picture.height = rect.height;
  picture.use_argb = 1;
  const int stride = width_ * 4;
  const std::size_t offset = (static_cast<std::size_t>(rect.y) * static_cast<std::size_t>(width_) +
                              static_cast<std::size_t>(rect.x)) *
                             4;
  // Without a transparent background the alpha is dropped: opaque frames encode smaller.
  const int imported = alpha_ ? WebPPictureImportRGBA(&picture, rgba + offset, stride)
                              : WebPPictureImportRGBX(&picture, rgba + offset, stride);
  if (!imported) {
    WebPPictureFree(&picture);
    return Fail("cannot encode a frame (out of memory)");
  }
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  const int encoded = WebPEncode(&config, &picture);
  const bool outOfMemory = picture.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY;
  WebPPictureFree(&picture);
  if (!encoded) {
    WebPMemoryWriterClear(&writer);
    return Fail(outOfMemory ? "cannot encode a frame (out of memory)" : "cannot encode a frame");
  }
  pending_.assign(writer.mem, writer.mem + writer.size);
  WebPMemoryWriterClear(&writer);
  pendingRect_ = rect;
  // The rectangle replaces what was there, so the canvas takes the decoded pixels as they are.
  if (!WebPDecodeRGBAInto(pending_.data(), pending_.size(), canvas_.data() + offset,
                          canvas_.size() - offset, stride))
    return Fail("cannot read back an encoded frame");
  return true;
}

bool WebPSink::PushPending() {
  WebPMuxFrameInfo frame;
  std::memset(&frame, 0, sizeof frame);
  frame.bitstream.bytes = pending_.data();
  frame.bitstream.size = pending_.size();
  frame.x_offset = pendingRect_.x;
  frame.y_offset = pendingRect_.y;
  frame.duration = pendingMs_;
  frame.id = WEBP_CHUNK_ANMF;
  frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
  frame.blend_method = WEBP_MUX_NO_BLEND;
  const WebPMuxError error = WebPMuxPushFrame(mux_, &frame, 1);
  if (error != WEBP_MUX_OK)
    return Fail(error == WEBP_MUX_MEMORY_ERROR ? "cannot encode a frame (out of memory)"
                                               : "cannot encode a frame");
  ++pushed_;
  return true;
}

bool WebPSink::AddFrame(std::span<const std::uint8_t> rgba, int delayMs) {
  if (!error_.empty() || finished_) return false;
  if (rgba.size() != canvas_.size()) return Fail("a frame of the wrong size");
  const int duration = std::max(delayMs, 0);
  if (timeMs_ > INT_MAX - duration) return Fail("the run is too long for a WebP");
  if (duration > kMaxDurationMs)
    return Fail("a frame shows at most " + std::to_string(kMaxDurationMs) + " ms in a WebP");
  if (frames_ == 0) {
    if (!Encode(rgba.data(), {0, 0, width_, height_})) return false;
    pendingMs_ = duration;
  } else {
    Rect rect = Changed(rgba.data());
    if (rect.width == 0 && pendingMs_ <= kMaxDurationMs - duration) {
      pendingMs_ += duration;
    } else {
      // A frame that changes nothing but would make the one before too long still needs a
      // frame of its own: one pixel, as it is.
      if (rect.width == 0) rect = {0, 0, 1, 1};
      if (!PushPending() || !Encode(rgba.data(), rect)) return false;
      pendingMs_ = duration;
    }
  }
  previous_.assign(rgba.begin(), rgba.end());
  timeMs_ += duration;
  ++frames_;
  return true;
}

bool WebPSink::Finish() {
  if (!error_.empty() || finished_) return false;
  if (frames_ == 0) return Fail("no frame to write");
  // A single frame is whole: written as a still image, it says as much in fewer bytes.
  if (pushed_ == 0) return Write(pending_.data(), pending_.size());
  if (!PushPending()) return false;
  WebPData data;
  WebPDataInit(&data);
  const WebPMuxError error = WebPMuxAssemble(mux_, &data);
  if (error != WEBP_MUX_OK) {
    WebPDataClear(&data);
    return Fail(error == WEBP_MUX_MEMORY_ERROR ? "cannot assemble the WebP (out of memory)"
                                               : "cannot assemble the WebP");
  }
  const bool written = Write(data.bytes, data.size);
  WebPDataClear(&data);
  return written;
}

bool WebPSink::Write(const std::uint8_t* bytes, std::size_t size) {
  if (!file_.Write(bytes, size) || !file_.Commit()) {
    error_ = file_.Error();
    return false;
  }
  finished_ = true;
  return true;
}

}  // namespace nuvhost::encode

/*
 * Feeds raw RGBA frames to libwebp's animation encoder as they arrive and writes the assembled
 * result once. The constructor opens the output and makes the encoder, AddFrame hands over each
 * picture with its start time, and Finish closes the timeline, assembles and commits. A failure in
 * the constructor is only recorded in error_, which AddFrame and Finish test before they touch
 * encoder_, so a null encoder is never used there.
 */
#include "record/WebPSink.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <climits>

namespace nuvhost {

WebPSink::WebPSink(std::string path, int width, int height, bool alpha, int quality)
    : path_(std::move(path)),
      width_(width),
      height_(height),
      alpha_(alpha),
      quality_(std::clamp(quality, 0, 100)) {
  // Tested before the output is opened, so an impossible size leaves the file at path_ alone.
  if (width > WEBP_MAX_DIMENSION || height > WEBP_MAX_DIMENSION) {
    Fail("a WebP is at most " + std::to_string(WEBP_MAX_DIMENSION) +
         " pixels wide and high (--size)");
    return;
  }
  if (!file_.Open(path_)) {
    error_ = file_.Error();
    return;
  }
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options)) {
    Fail("cannot start the WebP encoder (libwebp's version differs)");
    return;
  }
  options.anim_params.loop_count = 0;  // for ever
  options.anim_params.bgcolor = 0x00000000;
  encoder_ = WebPAnimEncoderNew(width, height, &options);
  if (!encoder_) Fail("cannot start the WebP encoder");
}

WebPSink::~WebPSink() {
  if (encoder_) WebPAnimEncoderDelete(encoder_);
}

bool WebPSink::Fail(const std::string& what) {
  if (error_.empty()) {
    std::string reason;
    // Failures before the encoder exists have no libwebp text to append.
    if (encoder_) {
      const char* text = WebPAnimEncoderGetError(encoder_);
      if (text && *text) reason = std::string(" (") + text + ")";
    }
    error_ = Name() + ": " + what + reason;
  }
  return false;
}

bool WebPSink::AddFrame(std::span<const std::uint8_t> rgba, int delayMs) {
  if (!error_.empty() || finished_) return false;
  if (rgba.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4)
    return Fail("a frame of the wrong size");
  // libwebp takes timestamps as int, so the sum is bounded before the casts: a delay of 100 is
  // refused once timeMs_ exceeds INT_MAX - 100.
  if (timeMs_ > INT_MAX - std::max(delayMs, 0)) return Fail("the run is too long for a WebP");
  WebPConfig config;
  if (!WebPConfigInit(&config)) return Fail("cannot start the WebP encoder");
  config.quality = static_cast<float>(quality_);
  config.method = 4;
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) return Fail("cannot start the WebP encoder");
  picture.width = width_;
  picture.height = height_;
  picture.use_argb = 1;
  // Without a transparent background the alpha is dropped: opaque frames encode smaller.
  const int imported = alpha_ ? WebPPictureImportRGBA(&picture, rgba.data(), width_ * 4)
                              : WebPPictureImportRGBX(&picture, rgba.data(), width_ * 4);
  if (!imported) {
    WebPPictureFree(&picture);
    return Fail("cannot encode a frame (out of memory)");
  }
  // The timestamp is the frame's start. Two frames of 40 ms go in at 0 and 40, and Finish then
  // passes 80. The clock moves only after a frame is accepted.
  const int added = WebPAnimEncoderAdd(encoder_, &picture, static_cast<int>(timeMs_), &config);
  WebPPictureFree(&picture);
  if (!added) return Fail("cannot encode a frame");
  timeMs_ += std::max(delayMs, 0);
  ++frames_;
  return true;
}

bool WebPSink::Finish() {
  if (!error_.empty() || finished_) return false;
  if (frames_ == 0) return Fail("no frame to write");
  // The end time gives the last frame its duration.
  if (!WebPAnimEncoderAdd(encoder_, nullptr, static_cast<int>(timeMs_), nullptr))
    return Fail("cannot encode the last frame");
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAssemble(encoder_, &data)) return Fail("cannot assemble the WebP");
  const bool written = file_.Write(data.bytes, data.size) && file_.Commit();
  // Freed before the result is looked at, so both outcomes release the assembled bytes.
  WebPDataClear(&data);
  if (!written) {
    error_ = file_.Error();
    return false;
  }
  finished_ = true;
  return true;
}

}  // namespace nuvhost

/*
 * Turns RGBA frames into WebP bitstreams and gathers them into one animation. AddFrame narrows a
 * frame to a rectangle with Changed, Queue codes it on the calling thread or hands a copy to the
 * pipeline, and PushCoded moves coded entries from the front of entries_ into the mux, so order
 * holds even when a later frame is ready first. Finish drains the pipeline, then writes a lone
 * still image or the assembled animation. The steps share error_: once it is set, AddFrame and
 * Finish return false at once.
 */
#include "encode/WebPSink.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>

#include "encode/FramePipeline.h"

namespace nuvhost::encode {

namespace {

// A frame's duration is 24 bits of milliseconds.
constexpr int kMaxDurationMs = (1 << 24) - 1;
// Frames queued per worker: enough to keep each busy while the next frames come.
constexpr int kFramesPerThread = 2;

}  // namespace

// Failures are left in error_ rather than thrown, so the caller has to look at Error(). A quality
// of 120 becomes 100, and 0 threads become 1.
WebPSink::WebPSink(std::string path, int width, int height, bool alpha, int quality, int threads)
    : path_(std::move(path)),
      width_(width),
      height_(height),
      alpha_(alpha),
      quality_(std::clamp(quality, 0, 100)),
      threads_(std::max(threads, 1)) {
  // Tested before the file is opened, so a size that cannot work never touches the output.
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
}

WebPSink::~WebPSink() {
  // The workers stop before what they code into goes.
  pipeline_.reset();
  // Null when the constructor gave up before making the mux.
  if (mux_) WebPMuxDelete(mux_);
}

bool WebPSink::Fail(const std::string& what) {
  if (error_.empty()) error_ = Name() + ": " + what;
  return false;
}

// Needs previous_ to hold a full frame of the same size, so AddFrame calls it only from the second
// frame on.
WebPSink::Rect WebPSink::Changed(const std::uint8_t* rgba) const {
  const std::uint8_t* before = previous_.data();
  const auto differs = [&](std::size_t at) {
    if (std::memcmp(rgba + at, before + at, 4) == 0) return false;
    // Transparent is transparent, whatever the colour beneath.
    return !(alpha_ && rgba[at + 3] == 0 && before[at + 3] == 0);
  };
  // The bounds start inside out, so the first differing row sets them all; right still at -1 after
  // the loop means that nothing changed.
  int left = width_, right = -1, top = height_, bottom = -1;
  for (int y = 0; y < height_; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) * 4;
    // Whole rows alike are the common case: the background round the model.
    if (std::memcmp(rgba + row, before + row, static_cast<std::size_t>(width_) * 4) == 0) continue;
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
  // Rounding down to even offsets may take in an unchanged column or row, and the size grows to
  // match: changes in columns 5 to 8 give x = 4 and width = 8 + 1 - 4 = 5.
  rect.x = left & ~1;
  rect.y = top & ~1;
  rect.width = right + 1 - rect.x;
  rect.height = bottom + 1 - rect.y;
  return rect;
}

// Reads only alpha_ and quality_ and keeps its libwebp state in locals, so several workers can be
// in here at once.
bool WebPSink::Code(const std::uint8_t* rgba, int stride, Rect rect,
                    std::vector<std::uint8_t>& bitstream, std::string& error) const {
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
    error = "cannot start the WebP encoder";
    return false;
  }
  config.quality = static_cast<float>(quality_);
  config.method = 4;
  // Frames in parallel keep the threads busy; libwebp's own analysis thread adds nothing.
  config.thread_level = 0;
  picture.width = rect.width;
  picture.height = rect.height;
  picture.use_argb = 1;
  // Without a transparent background the alpha is dropped: opaque frames encode smaller.
  const int imported = alpha_ ? WebPPictureImportRGBA(&picture, rgba, stride)
                              : WebPPictureImportRGBX(&picture, rgba, stride);
  if (!imported) {
    WebPPictureFree(&picture);
    error = "cannot encode a frame (out of memory)";
    return false;
  }
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  const int encoded = WebPEncode(&config, &picture);
  const bool outOfMemory = picture.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY;
  WebPPictureFree(&picture);
  if (!encoded) {
    // A failed encode may have written some bytes already, so the writer's memory is freed on this
    // path too.
    WebPMemoryWriterClear(&writer);
    error = outOfMemory ? "cannot encode a frame (out of memory)" : "cannot encode a frame";
    return false;
  }
  bitstream.assign(writer.mem, writer.mem + writer.size);
  WebPMemoryWriterClear(&writer);
  return true;
}

bool WebPSink::Queue(const std::uint8_t* rgba, Rect rect, int durationMs) {
  const int stride = width_ * 4;
  // The rectangle's first byte: with a canvas 100 wide and a corner at (4, 2), it is (2 * 100 + 4)
  // * 4 = 816.
  const std::uint8_t* corner =
      rgba + (static_cast<std::size_t>(rect.y) * static_cast<std::size_t>(width_) +
              static_cast<std::size_t>(rect.x)) *
                 4;
  Entry entry;
  entry.rect = rect;
  entry.durationMs = durationMs;
  if (threads_ > 1 && !pipeline_) {
    try {
      pipeline_ = std::make_unique<FramePipeline>(
          threads_, kFramesPerThread,
          [this](int /*worker*/, FramePipeline::Frame& frame) {
            // The tag is the rectangle's width; its rows come one after the other.
            const Rect size{
                0, 0, frame.tag,
                static_cast<int>(frame.input.size() / (static_cast<std::size_t>(frame.tag) * 4))};
            Code(frame.input.data(), frame.tag * 4, size, frame.output, frame.error);
          },
          [this](FramePipeline::Frame& frame) {
            if (!frame.error.empty()) return Fail(frame.error);
            // Frames are numbered as queued, not as given to AddFrame: with firstEntry_ at 5,
            // frame 7 belongs to entries_[2].
            Entry& done = entries_[static_cast<std::size_t>(frame.index - firstEntry_)];
            done.bitstream.swap(frame.output);
            done.coded = true;
            return true;
          });
    } catch (const std::exception&) {
      // Also keeps later calls from trying again, which would start a pipeline's numbering in the
      // middle of the run.
      threads_ = 1;  // no thread to be had: the calling thread does it all
    }
  }
  if (!pipeline_) {
    std::string error;
    if (!Code(corner, stride, rect, entry.bitstream, error)) return Fail(error);
    entry.coded = true;
    entries_.push_back(std::move(entry));
    return PushCoded(false);
  }
  // The rows are packed without the canvas stride because the worker works out the height from the
  // byte count: 60 bytes at width 5 are 60 / 20 = 3 rows.
  const std::size_t rowBytes = static_cast<std::size_t>(rect.width) * 4;
  rectPixels_.resize(rowBytes * static_cast<std::size_t>(rect.height));
  for (int y = 0; y < rect.height; ++y)
    std::memcpy(rectPixels_.data() + rowBytes * static_cast<std::size_t>(y),
                corner + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride), rowBytes);
  // The entry goes in before Submit, so the frame has its slot by the time its result is
  // delivered.
  entries_.push_back(std::move(entry));
  // Submitting delivers the frames done so far, into entries_.
  if (!pipeline_->Submit(rectPixels_, rect.width)) return false;
  return PushCoded(false);
}

// Stops at the first entry still being coded, even if later ones are done. Without `all`, the
// newest entry stays behind, and AddFrame relies on that when it uses entries_.back().
bool WebPSink::PushCoded(bool all) {
  // The last frame queued may yet be lengthened by frames that change nothing.
  while (!entries_.empty() && entries_.front().coded && (all || entries_.size() > 1)) {
    const Entry& entry = entries_.front();
    WebPMuxFrameInfo frame;
    std::memset(&frame, 0, sizeof frame);
    frame.bitstream.bytes = entry.bitstream.data();
    frame.bitstream.size = entry.bitstream.size();
    frame.x_offset = entry.rect.x;
    frame.y_offset = entry.rect.y;
    frame.duration = entry.durationMs;
    frame.id = WEBP_CHUNK_ANMF;
    // The rectangle overwrites the canvas, alpha included; with blending, a pixel that turned
    // transparent would let the old one show through.
    frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
    frame.blend_method = WEBP_MUX_NO_BLEND;
    // The mux keeps a copy.
    const WebPMuxError error = WebPMuxPushFrame(mux_, &frame, 1);
    if (error != WEBP_MUX_OK)
      return Fail(error == WEBP_MUX_MEMORY_ERROR ? "cannot encode a frame (out of memory)"
                                                 : "cannot encode a frame");
    // firstEntry_ must move with every pop, or results delivered later would land in the wrong
    // entry.
    entries_.pop_front();
    ++firstEntry_;
    ++pushed_;
  }
  return true;
}

bool WebPSink::AddFrame(std::span<const std::uint8_t> rgba, int delayMs) {
  if (!error_.empty() || finished_) return false;
  const std::size_t frameBytes =
      static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4;
  // Changed and Queue read the whole canvas by pointer, so a shorter span would be read past its
  // end.
  if (rgba.size() != frameBytes) return Fail("a frame of the wrong size");
  const int duration = std::max(delayMs, 0);
  // Subtracting from the limit cannot overflow, as duration is not negative here.
  if (timeMs_ > INT_MAX - duration) return Fail("the run is too long for a WebP");
  if (duration > kMaxDurationMs)
    return Fail("a frame shows at most " + std::to_string(kMaxDurationMs) + " ms in a WebP");
  if (frames_ == 0) {
    if (!Queue(rgba.data(), {0, 0, width_, height_}, duration)) return false;
  } else {
    Rect rect = Changed(rgba.data());
    // An entry at 16777000 ms can take 215 more, reaching the limit exactly, but not 216. It may
    // still be with a worker, which is no obstacle: coding does not use the duration.
    if (rect.width == 0 && entries_.back().durationMs <= kMaxDurationMs - duration) {
      entries_.back().durationMs += duration;
    } else {
      // A frame that changes nothing but would make the one before too long still needs a
      // frame of its own: one pixel, as it is.
      if (rect.width == 0) rect = {0, 0, 1, 1};
      if (!Queue(rgba.data(), rect, duration)) return false;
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
  // Every entry must be coded before PushCoded(true), which would otherwise stop early and still
  // return true, leaving frames out.
  if (pipeline_ && !pipeline_->Drain()) return false;
  // A single frame is whole: written as a still image, it says as much in fewer bytes.
  if (pushed_ == 0 && entries_.size() == 1)
    return Write(entries_.front().bitstream.data(), entries_.front().bitstream.size());
  if (!PushCoded(true)) return false;
  WebPData data;
  WebPDataInit(&data);
  const WebPMuxError error = WebPMuxAssemble(mux_, &data);
  if (error != WEBP_MUX_OK) {
    WebPDataClear(&data);
    return Fail(error == WEBP_MUX_MEMORY_ERROR ? "cannot assemble the WebP (out of memory)"
                                               : "cannot assemble the WebP");
  }
  const bool written = Write(data.bytes, data.size);
  // The assembled bytes belong to this function and are released only after Write has used them.
  WebPDataClear(&data);
  return written;
}

bool WebPSink::Write(const std::uint8_t* bytes, std::size_t size) {
  if (!file_.Write(bytes, size) || !file_.Commit()) {
    error_ = file_.Error();
    return false;
  }
  // Set only once the commit succeeds; from then on AddFrame and Finish return false.
  finished_ = true;
  return true;
}

}  // namespace nuvhost::encode

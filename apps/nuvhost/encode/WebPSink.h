#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "encode/FileSink.h"
#include "encode/OutputFile.h"

struct WebPMux;

namespace nuvhost::encode {

class FramePipeline;

// Writes the frames of a run as an animated WebP that loops for ever, each frame showing for
// its delay to the millisecond, with the alpha of a transparent background when asked. The
// first frame is whole, each later one the rectangle of the pixels that changed since the frame
// before, replacing what is there: a pixel left out shows as it was coded for the very same
// value, so lossy error cannot build up from frame to frame however long the run. As no frame
// depends on how another was coded, frames are coded on worker threads, each against its own
// picture, and put in the animation in order: the file is the same whatever the threads. A
// frame that changes nothing lengthens the one before. The file is assembled at Finish and
// written through encode::OutputFile (a regular file takes its place whole; a stream gets it at
// the end). Errors name the path; after the first one every call fails and Error() keeps it.
class WebPSink : public FileSink {
 public:
  // quality: 0 (smallest) to 100 (best), libwebp's own lossy quality. threads: above 1, frames
  // are coded on that many worker threads while the next come.
  WebPSink(std::string path, int width, int height, bool alpha, int quality, int threads = 1);
  ~WebPSink() override;
  WebPSink(const WebPSink&) = delete;
  WebPSink& operator=(const WebPSink&) = delete;

  bool AddFrame(std::span<const std::uint8_t> rgba, int delayMs) override;
  bool Finish() override;
  std::string Error() const override { return error_; }
  int FrameCount() const override { return frames_; }
  // Nothing is sent before Finish.
  bool SentInPart() const override { return false; }
  const char* What() const override { return "WebP"; }

 private:
  // A part of the canvas in pixels, at even offsets as a WebP frame must be.
  struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
  };

  std::string Name() const { return path_ == "-" ? "standard output" : path_; }
  bool Fail(const std::string& what);
  // A frame on its way into the animation.
  struct Entry {
    Rect rect;
    int durationMs = 0;  // grows while later frames change nothing
    std::vector<std::uint8_t> bitstream;
    bool coded = false;
  };

  // The smallest rectangle holding every pixel of `rgba` that changed since the frame before;
  // empty when there is none.
  Rect Changed(const std::uint8_t* rgba) const;
  // Codes `rect` of `rgba` (rows of `stride` bytes) into `bitstream`; false with `error` set
  // when it fails. Runs on any thread.
  bool Code(const std::uint8_t* rgba, int stride, Rect rect, std::vector<std::uint8_t>& bitstream,
            std::string& error) const;
  // Queues `rect` of `rgba` to be coded as the next frame, shown for `durationMs`.
  bool Queue(const std::uint8_t* rgba, Rect rect, int durationMs);
  // Adds the frames coded whose durations are known (all of them when `all`) to the animation.
  bool PushCoded(bool all);
  // Writes the finished file.
  bool Write(const std::uint8_t* bytes, std::size_t size);

  std::string path_;
  int width_;
  int height_;
  bool alpha_;
  int quality_;
  int threads_;
  encode::OutputFile file_;
  WebPMux* mux_ = nullptr;
  std::unique_ptr<FramePipeline> pipeline_;  // made at the first frame, with threads
  std::vector<std::uint8_t> previous_;       // the frame before, as it was given
  std::vector<std::uint8_t> rectPixels_;     // the rectangle to code, row after row
  std::deque<Entry> entries_;                // queued, not yet in the animation
  std::int64_t firstEntry_ = 0;              // the frame number of entries_.front()
  int pushed_ = 0;                           // frames in the animation
  std::int64_t timeMs_ = 0;                  // where the next frame begins
  int frames_ = 0;
  bool finished_ = false;
  std::string error_;
};

}  // namespace nuvhost::encode

#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "encode/FileSink.h"
#include "encode/OutputFile.h"

struct WebPMux;

namespace nuvhost::encode {

// Writes the frames of a run as an animated WebP that loops for ever, each frame showing for
// its delay to the millisecond, with the alpha of a transparent background when asked. Each
// frame is encoded as it comes: the first whole, each later one as the rectangle of what
// changed and differs from the canvas a viewer shows by then, replacing what is there. That
// canvas is kept by decoding each frame written, so a pixel left out is within a few levels
// of its own frame (or as it was coded for the same value) however long the run, and lossy
// error cannot build up from frame to frame. A frame
// that changes nothing lengthens the one before. The file is assembled at Finish and written
// through encode::OutputFile (a regular file takes its place whole; a stream gets it at the
// end). Errors name the path; after the first one every call fails and Error() keeps it.
class WebPSink : public FileSink {
 public:
  // quality: 0 (smallest) to 100 (best), libwebp's own lossy quality. threads: above 1, libwebp
  // analyses a frame and codes its alpha on a thread of its own, to the same bytes; the frames
  // themselves go one after the other, as each is coded against the canvas the one before left.
  WebPSink(std::string path, int width, int height, bool alpha, int quality, int threads = 1);
  ~WebPSink() override;
  WebPSink(const WebPSink&) = delete;
  WebPSink& operator=(const WebPSink&) = delete;

  // How far, in levels of each colour, a pixel may be from the canvas and be left out of a
  // frame at `quality`: the pixels kept are off their own frame by no more than this.
  static int KeptLevels(int quality);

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
  // The smallest rectangle holding every pixel of `rgba` that changed since the frame before
  // and that the canvas does not show within KeptLevels; empty when there is none.
  Rect Changed(const std::uint8_t* rgba) const;
  // Encodes `rect` of `rgba` as the pending frame and puts what a decoder makes of it on the
  // canvas.
  bool Encode(const std::uint8_t* rgba, Rect rect);
  // Adds the pending frame to the animation, now that its duration is known.
  bool PushPending();
  // Writes the finished file.
  bool Write(const std::uint8_t* bytes, std::size_t size);

  std::string path_;
  int width_;
  int height_;
  bool alpha_;
  int quality_;
  int keptLevels_;
  bool threaded_;
  encode::OutputFile file_;
  WebPMux* mux_ = nullptr;
  std::vector<std::uint8_t> canvas_;    // RGBA, as a viewer shows it after the frames so far
  std::vector<std::uint8_t> previous_;  // the frame before, as it was given
  std::vector<std::uint8_t> pending_;   // the last frame's bitstream, not yet in the animation
  Rect pendingRect_;
  int pendingMs_ = 0;
  int pushed_ = 0;           // frames in the animation
  std::int64_t timeMs_ = 0;  // where the next frame begins
  int frames_ = 0;
  bool finished_ = false;
  std::string error_;
};

}  // namespace nuvhost::encode

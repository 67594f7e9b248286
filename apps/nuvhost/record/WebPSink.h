#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "record/FileSink.h"
#include "render/OutputFile.h"

struct WebPAnimEncoder;

namespace nuvhost {

// Writes the frames of a run as an animated WebP that loops for ever, each frame showing for
// its delay to the millisecond, with the alpha of a transparent background when asked. The
// frames are encoded as they come and the file is assembled at Finish, then written through
// render::OutputFile (a regular file takes its place whole; a stream gets it at the end).
// Errors name the path; after the first one every call fails and Error() keeps it.
class WebPSink : public FileSink {
 public:
  // quality: 0 (smallest) to 100 (best), libwebp's own lossy quality.
  WebPSink(std::string path, int width, int height, bool alpha, int quality);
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
  std::string Name() const { return path_ == "-" ? "standard output" : path_; }
  bool Fail(const std::string& what);

  std::string path_;
  int width_;
  int height_;
  bool alpha_;
  int quality_;
  render::OutputFile file_;
  WebPAnimEncoder* encoder_ = nullptr;
  std::int64_t timeMs_ = 0;  // where the next frame begins
  int frames_ = 0;
  bool finished_ = false;
  std::string error_;
};

}  // namespace nuvhost

#pragma once

#include <memory>
#include <string>

#include "core/CommandLine.h"
#include "encode/FileSink.h"
#include "encode/FrameSink.h"

namespace nuvhost {

namespace encode {
class GifWriter;
class PngFrameWriter;
}  // namespace encode

// The file `record` writes: by the path's extension an animated GIF that loops for ever, an MP4
// or WebM video or an animated WebP, or, for a path ending in '/', a folder of numbered PNG
// frames (which keep no delays), or, given a sheet, one PNG of the frames side by side. A file
// replaces a regular file only once it is complete, and
// is streamed to a character device, a FIFO, a socket or, for "-", standard output; PNG frames
// go to a folder only. The missing folders of either are made.
class RecordOutput : public encode::FrameSink {
 public:
  // Throws a HostError naming the path when the output cannot be started: a usage error for a
  // destination of the wrong kind (PNG frames onto anything but a folder, a block device), a
  // failure otherwise.
  // alpha: the frames have a transparent background to keep. quality: 0 to 100, for the formats
  // that have one (videos, WebP). encodeThreads: the threads that code the frames (1: the
  // calling thread, frame by frame); the output is the same whatever their number. sheet: the
  // tiles of a .png file, which is one PNG.
  RecordOutput(const std::string& path, int width, int height, bool alpha = false,
               int quality = kDefaultQuality, int encodeThreads = 1,
               std::optional<Invocation::Sheet> sheet = std::nullopt);
  ~RecordOutput() override;

  static constexpr int kDefaultQuality = 75;

  static bool IsFolder(const std::string& path) { return !path.empty() && path.back() == '/'; }

  bool AddFrame(std::span<const std::uint8_t> rgba, int delayMs) override;
  bool Finish() override;
  std::string Error() const override;
  int FrameCount() const;
  // The message for a run stopped by `signal` before its end ("SIGINT"): what was written.
  std::string Stopped(const std::string& signal) const;

 private:
  std::string path_;
  std::unique_ptr<encode::GifWriter> gif_;
  std::unique_ptr<encode::PngFrameWriter> pngs_;
  std::unique_ptr<encode::FileSink> encoded_;  // a video or a WebP
};

}  // namespace nuvhost

#pragma once

#include <memory>
#include <string>

#include "FrameSink.h"

namespace nuvhost {

namespace render {
class GifWriter;
class PngFrameWriter;
}  // namespace render

// The file `record` writes: an animated GIF that loops for ever, or, for a path ending in '/',
// a folder of numbered PNG frames (which keep no delays).
class RecordOutput : public FrameSink {
 public:
  // Throws a HostError (failure) naming the path when the output cannot be started.
  RecordOutput(const std::string& path, int width, int height);
  ~RecordOutput() override;

  static bool IsFolder(const std::string& path) { return !path.empty() && path.back() == '/'; }

  bool AddFrame(std::span<const std::uint8_t> rgba, int delayMs) override;
  bool Finish() override;
  std::string Error() const override;
  int FrameCount() const;

 private:
  std::unique_ptr<render::GifWriter> gif_;
  std::unique_ptr<render::PngFrameWriter> pngs_;
};

}  // namespace nuvhost

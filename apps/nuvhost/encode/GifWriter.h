#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "encode/FramePipeline.h"
#include "encode/GifFrameEncoder.h"
#include "encode/OutputFile.h"

struct GifFileType;

namespace nuvhost::encode {

// Writes an animated GIF that loops forever, frame by frame, each frame with its own palette.
// Delays are given in milliseconds and written in the format's centiseconds with the rounding
// carried from frame to frame, so that they add up to the run's duration (34 ms ticks give
// 3, 4, 3, 4, 3, 3, 4, ... centiseconds). A regular file is written beside its destination and
// only takes the destination's place at Finish (see OutputFile), so a run that fails or is
// abandoned leaves no truncated GIF, and an earlier one under that name stays until the new one
// is complete; a FIFO, a device, a socket or "-" (standard output) gets the GIF as a stream.
// Errors name the path; after the first one every call fails and Error() keeps it.
//
// Frames are quantised and LZW-coded on worker threads (EncodeThreads) while the caller makes
// the next ones, and written in the order they came: the file is the same byte for byte
// whatever the number of threads. With one thread the caller does it all, frame by frame.
class GifWriter {
 public:
  GifWriter(std::string path, int width, int height);
  // Without Finish, the partial file is removed (a stream keeps what it was sent).
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  // Frames written to the file so far (with worker threads, those queued are not counted).
  int FrameCount() const { return frames_; }
  // Pixels of alpha under a half become the frame's transparent colour from the next frame on,
  // and each frame is cleared before the next shows, so a transparent background stays so.
  // Both before the first frame.
  void KeepAlpha(bool keep) { keepAlpha_ = keep; }
  // How many threads code the frames; 1 (the default): the calling thread, as each frame comes.
  void EncodeThreads(int threads) { threads_ = threads < 1 ? 1 : threads; }
  // The hardware threads the process may run on, at most kMaxDefaultThreads, at least 1.
  static int DefaultThreads();
  // Past this, more threads than the renderer can feed only take memory.
  static constexpr int kMaxDefaultThreads = 8;
  // Frames in flight per worker thread: one being coded, one waiting.
  static constexpr int kFramesPerThread = 2;

  // Whether the GIF goes to a stream rather than replacing a file.
  bool Streaming() const { return file_.Streaming(); }

  // rgba: width * height * 4 bytes, top row first; delayMs: how long the frame shows, >= 0.
  bool AddFrame(std::span<const std::uint8_t> rgba, int delayMs);
  // Completes the file and gives it its name. Needs at least one frame.
  bool Finish();

 private:
  void Abandon();
  // Writes a coded frame, or takes its error; false with error_ set.
  bool WriteFrame(std::int64_t index, const std::vector<std::uint8_t>& bytes,
                  const std::string& codingError);
  // The path as errors name it.
  std::string Name() const { return path_ == "-" ? "standard output" : path_; }
  static int WriteBytes(GifFileType* gif, const unsigned char* bytes, int length);
  // A write error's own reason where the file has one, else giflib's.
  std::string WriteError(int code) const;

  std::string path_;
  OutputFile file_;
  bool abandoning_ = false;
  int width_;
  int height_;
  void* gif_ = nullptr;
  int frames_ = 0;  // written
  int added_ = 0;   // accepted, written or queued
  bool keepAlpha_ = false;
  int threads_ = 1;
  std::int64_t totalMs_ = 0;
  std::int64_t writtenCs_ = 0;
  std::string error_;
  // One per thread, made at the first frame.
  std::vector<std::unique_ptr<GifFrameEncoder>> encoders_;
  std::unique_ptr<FramePipeline> pipeline_;  // with more than one thread
  std::vector<std::uint8_t> bytes_;          // a frame coded on the calling thread
};

}  // namespace nuvhost::encode

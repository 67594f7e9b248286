#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace nuvhost::encode {

class FramePipeline;

// Writes the frames of a run as numbered PNG files into a folder: frame_00000.png,
// frame_00001.png, ... The folder is made if it is missing (a symlink to a folder is followed).
// Each frame is written under a temporary name and then takes its own, so that a frame file is
// always whole and a symlink under a frame's name is replaced rather than written through.
// Errors name the file at fault and, for a frame that could not be written, how many frames
// of the run were; after the first one every call fails and Error() keeps it.
//
// With EncodeThreads above 1, frames are compressed on worker threads while the caller makes the
// next ones, and written in the order they came: each file is the same byte for byte whatever
// the number of threads.
class PngFrameWriter {
 public:
  PngFrameWriter(std::string folder, int width, int height);
  ~PngFrameWriter();
  PngFrameWriter(const PngFrameWriter&) = delete;
  PngFrameWriter& operator=(const PngFrameWriter&) = delete;

  // How many threads compress the frames; 1 (the default): the calling thread. Before the first
  // frame.
  void EncodeThreads(int threads) { threads_ = threads < 1 ? 1 : threads; }

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  int FrameCount() const { return count_; }

  // The path of frame number index in the folder.
  std::string FramePath(int index) const;

  // rgba: width * height * 4 bytes, top row first.
  bool AddFrame(std::span<const std::uint8_t> rgba);
  // Writes the frames still being compressed, then removes frame files of an earlier, longer
  // run left beyond this run's last frame, so that the folder holds this run alone.
  bool Finish();

 private:
  // Compresses a frame into `encoded`; false with libpng's reason in `error`.
  static bool Encode(int width, int height, std::span<const std::uint8_t> rgba,
                     std::vector<std::uint8_t>& encoded, std::string& error);
  // Writes frame number count_ from its compressed bytes, or takes its coding error.
  bool WriteFrame(const std::vector<std::uint8_t>& encoded, const std::string& codingError);
  // "; 12 frames of this run were written (...)", for errors.
  std::string WrittenSoFar() const;

  std::string folder_;
  int width_;
  int height_;
  int count_ = 0;  // written
  int added_ = 0;  // accepted, written or queued
  int threads_ = 1;
  std::string error_;
  std::vector<std::uint8_t> encoded_;        // a frame compressed on the calling thread
  std::unique_ptr<FramePipeline> pipeline_;  // with more than one thread
};

}  // namespace nuvhost::encode

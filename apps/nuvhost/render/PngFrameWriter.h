#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace nuvhost::render {

// Writes the frames of a run as numbered PNG files into a folder: frame_00000.png,
// frame_00001.png, ... The folder is made if it is missing (a symlink to a folder is followed).
// Each frame is written under a temporary name and then takes its own, so that a frame file is
// always whole and a symlink under a frame's name is replaced rather than written through.
// Errors name the file at fault and, for a frame that could not be written, how many frames
// of the run were; after the first one every call fails and Error() keeps it.
class PngFrameWriter {
 public:
  PngFrameWriter(std::string folder, int width, int height);

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  int FrameCount() const { return count_; }

  // The path of frame number index in the folder.
  std::string FramePath(int index) const;

  // rgba: width * height * 4 bytes, top row first.
  bool AddFrame(std::span<const std::uint8_t> rgba);
  // Removes frame files of an earlier, longer run left beyond this run's last frame, so that
  // the folder holds this run alone.
  bool Finish();

 private:
  // "; 12 frames of this run were written (...)", for errors.
  std::string WrittenSoFar() const;

  std::string folder_;
  int width_;
  int height_;
  int count_ = 0;
  std::string error_;
  std::vector<unsigned char> encoded_;
};

}  // namespace nuvhost::render

#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "encode/FileSink.h"
#include "encode/OutputFile.h"

namespace nuvhost::encode {

// Writes the frames of a run as one PNG, a sprite sheet of `columns` x `rows` tiles of a frame
// each, left to right and top to bottom; a sheet of one tile is a still. The sheet is held in
// memory and written at Finish, once every tile is in, through encode::OutputFile (a regular
// file takes its place whole; a stream gets it at the end). Delays are not kept. Errors name
// the path; after the first one every call fails and Error() keeps it.
class SheetSink : public FileSink {
 public:
  SheetSink(std::string path, int width, int height, int columns, int rows);

  bool AddFrame(std::span<const std::uint8_t> rgba, int delayMs) override;
  bool Finish() override;
  std::string Error() const override { return error_; }
  int FrameCount() const override { return frames_; }
  bool SentInPart() const override { return false; }
  const char* What() const override { return "PNG"; }

 private:
  std::string Name() const { return path_ == "-" ? "standard output" : path_; }
  bool Fail(const std::string& what);

  std::string path_;
  int width_;
  int height_;
  int columns_;
  int rows_;
  encode::OutputFile file_;
  std::vector<std::uint8_t> sheet_;  // RGBA, top row first
  int frames_ = 0;
  bool finished_ = false;
  std::string error_;
};

}  // namespace nuvhost::encode

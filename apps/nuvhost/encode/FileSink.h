#pragma once

#include <string>

#include "encode/FrameSink.h"

namespace nuvhost::encode {

// A FrameSink that writes one file of its format through encode::OutputFile: what a stopped
// run's message needs to say on top.
class FileSink : public FrameSink {
 public:
  virtual int FrameCount() const = 0;
  // Whether a run stopped now leaves part of the output where it goes: a stream sent to as the
  // frames come.
  virtual bool SentInPart() const = 0;
  // What messages call the output: "MP4 video", "WebM video", "WebP".
  virtual const char* What() const = 0;
};

}  // namespace nuvhost::encode

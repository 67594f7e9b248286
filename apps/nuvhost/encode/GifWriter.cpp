/*
 * Writes an endlessly looping animated GIF, using giflib only for the header and the trailer.
 * Frames are coded apart by GifFrameEncoder objects, on pipeline workers or on the calling thread,
 * and their bytes go straight to file_ between those two parts. The constructor writes the header,
 * AddFrame takes the frames in order, and Finish waits for those in flight before it closes and
 * commits. File writes stay on the calling thread, so they need no lock. A failure leaves its
 * message in error_ and discards the output.
 */
#include "encode/GifWriter.h"

#include <gif_lib.h>
#include <sched.h>

#include <algorithm>
#include <system_error>
#include <thread>

namespace nuvhost::encode {

namespace {

GifFileType* File(void* gif) {
  return static_cast<GifFileType*>(gif);
}

}  // namespace

// Returning fewer bytes than asked is how giflib learns that a write failed.
int GifWriter::WriteBytes(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* self = static_cast<GifWriter*>(gif->UserData);
  // What giflib writes while a failed file is closed goes nowhere.
  if (self->abandoning_ || length < 0) return 0;
  return self->file_.Write(bytes, static_cast<std::size_t>(length)) ? length : 0;
}

// Prefers the file's own reason, since giflib knows only that its write callback came up short.
std::string GifWriter::WriteError(int code) const {
  return file_.Reason().empty() ? GifFrameEncoder::ErrorText(code) : file_.Reason();
}

GifWriter::GifWriter(std::string path, int width, int height)
    : path_(std::move(path)), width_(width), height_(height) {
  // GIF stores width and height in 16 bits each.
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) {
    error_ = Name() + ": image size " + std::to_string(width) + "x" + std::to_string(height) +
             " is not valid for a GIF";
    return;
  }
  if (!file_.Open(path_)) {
    error_ = file_.Error();
    return;
  }
  int code = 0;
  // giflib keeps this pointer as UserData, so the writer must stay at its address while gif_ is
  // open.
  GifFileType* gif = EGifOpen(this, &GifWriter::WriteBytes, &code);
  if (gif == nullptr) {
    error_ = Name() + ": cannot start the GIF (" + GifFrameEncoder::ErrorText(code) + ")";
    file_.Discard();
    return;
  }
  gif_ = gif;
  // Must precede the screen descriptor, because the version stamp is written with it.
  EGifSetGifVersion(gif, true);
  static const char kNetscape[] = "NETSCAPE2.0";
  // Sub-block 1 of the looping extension: loop count 0, for ever.
  static const unsigned char kLoopForever[3] = {1, 0, 0};
  // No global palette is given, as each frame carries its own. The 11 leaves out the string's
  // terminating zero.
  if (EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) == GIF_ERROR ||
      EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, 11, kNetscape) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, 3, kLoopForever) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif) == GIF_ERROR) {
    error_ = Name() + ": cannot write the GIF header (" + WriteError(gif->Error) + ")";
    Abandon();
  }
}

GifWriter::~GifWriter() {
  Abandon();
}

int GifWriter::DefaultThreads() {
  // The processors this process may run on (a batch job's share), else all the machine's.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int hardware = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0
                           ? CPU_COUNT(&allowed)
                           : static_cast<int>(std::thread::hardware_concurrency());
  // hardware_concurrency may answer 0, which the clamp raises to 1.
  return std::clamp(hardware, 1, kMaxDefaultThreads);
}

void GifWriter::Abandon() {
  // The workers stop first: nothing they were coding is written.
  pipeline_.reset();
  if (gif_ != nullptr) {
    abandoning_ = true;
    int code = 0;
    EGifCloseFile(File(gif_), &code);
    gif_ = nullptr;
  }
  file_.Discard();
}

bool GifWriter::AddFrame(std::span<const std::uint8_t> rgba, int delayMs) {
  if (!Ok()) return false;
  if (gif_ == nullptr) {
    error_ = Name() + ": the GIF is already finished";
    return false;
  }
  // Widened before multiplying: 65535 x 65535 would overflow an int.
  const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  if (rgba.size() != pixels * 4) {
    error_ = Name() + ": frame " + std::to_string(added_) + " has " + std::to_string(rgba.size()) +
             " bytes, not " + std::to_string(width_) + "x" + std::to_string(height_) + "x4";
    Abandon();
    return false;
  }
  if (delayMs < 0) {
    error_ = Name() + ": frame " + std::to_string(added_) + " has a negative delay";
    Abandon();
    return false;
  }
  // Round the running total, not each delay, so that the error never builds up.
  totalMs_ += delayMs;
  // Three delays of 34 ms total 34, 68 and 102, due at 3, 7 and 10 cs, so the frames get 3, 4 and
  // 3; rounding each alone would lose a centisecond.
  const std::int64_t dueCs = (totalMs_ + 5) / 10;
  const std::int64_t delayCs = dueCs - writtenCs_;
  // The delay field has 16 bits.
  if (delayCs > 65535) {
    error_ = Name() + ": frame " + std::to_string(added_) + " is shown longer than a GIF allows";
    Abandon();
    return false;
  }
  writtenCs_ = dueCs;

  // Built with the first frame, one encoder per thread because each holds working buffers.
  if (encoders_.empty()) {
    for (int t = 0; t < threads_; ++t)
      encoders_.push_back(std::make_unique<GifFrameEncoder>(width_, height_, keepAlpha_));
    if (threads_ > 1) {
      try {
        pipeline_ = std::make_unique<FramePipeline>(
            threads_, kFramesPerThread,
            [this](int worker, FramePipeline::Frame& frame) {
              // The tag carries the delay; a failure travels in frame.error, so the result is not
              // needed.
              encoders_[static_cast<std::size_t>(worker)]->Encode(frame.input, frame.tag,
                                                                  frame.output, frame.error);
            },
            [this](FramePipeline::Frame& frame) {
              return WriteFrame(frame.index, frame.output, frame.error);
            });
      } catch (const std::system_error&) {
        // Without threads to be had, the calling thread codes the frames as they come.
        pipeline_.reset();
      }
    }
  }
  if (pipeline_) {
    // The failure may belong to an earlier frame, delivered only now; WriteFrame has already set
    // error_ with that frame's index.
    if (!pipeline_->Submit(rgba, static_cast<int>(delayCs))) {
      Abandon();
      return false;
    }
    ++added_;
    return true;
  }
  std::string codingError;
  encoders_.front()->Encode(rgba, static_cast<int>(delayCs), bytes_, codingError);
  if (!WriteFrame(added_, bytes_, codingError)) {
    Abandon();
    return false;
  }
  ++added_;
  return true;
}

// Runs inside the pipeline's Submit or Drain when there are workers, so it only reports failure:
// calling Abandon here would destroy the pipeline in the middle of its own call.
bool GifWriter::WriteFrame(std::int64_t index, const std::vector<std::uint8_t>& bytes,
                           const std::string& codingError) {
  if (codingError.empty() && file_.Write(bytes.data(), bytes.size())) {
    ++frames_;
    return true;
  }
  const std::string reason = !codingError.empty() ? codingError
                             : !file_.Reason().empty()
                                 ? file_.Reason()
                                 : GifFrameEncoder::ErrorText(E_GIF_ERR_WRITE_FAILED);
  error_ = Name() + ": cannot write frame " + std::to_string(index) + " (" + reason + ")";
  return false;
}

bool GifWriter::Finish() {
  if (!Ok()) return false;
  if (gif_ == nullptr) {
    error_ = Name() + ": the GIF is already finished";
    return false;
  }
  if (added_ == 0) {
    error_ = Name() + ": no frames to write";
    Abandon();
    return false;
  }
  // Every frame must be in the file before the close below appends the trailer.
  if (pipeline_ && !pipeline_->Drain()) {
    Abandon();
    return false;
  }
  pipeline_.reset();
  int code = 0;
  const bool closed = EGifCloseFile(File(gif_), &code) != GIF_ERROR;
  // Cleared even when closing failed, so that the destructor does not close it again.
  gif_ = nullptr;
  if (!closed) {
    error_ = Name() + ": cannot complete the GIF (" + WriteError(code) + ")";
    file_.Discard();
    return false;
  }
  if (!file_.Commit()) {
    error_ = file_.Error();
    return false;
  }
  return true;
}

}  // namespace nuvhost::encode

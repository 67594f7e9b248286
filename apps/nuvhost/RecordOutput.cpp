/*
 * Sends frames to one of two writers, chosen once from the path. The constructor sets exactly one
 * of the two pointers, and the other methods test gif_ to find it.
 */
#include "RecordOutput.h"

#include "HostError.h"
#include "render/GifWriter.h"
#include "render/PngFrameWriter.h"

namespace nuvhost {

RecordOutput::RecordOutput(const std::string& path, int width, int height) {
  if (IsFolder(path))
    pngs_ = std::make_unique<render::PngFrameWriter>(path, width, height);
  else
    gif_ = std::make_unique<render::GifWriter>(path, width, height);
  // A writer tells a failed start through Error(), not by throwing, so it is asked at once.
  const std::string error = Error();
  if (!error.empty()) throw HostError::Failure(error);
}

// Defined here because the header only declares the writer types, which unique_ptr needs complete
// to delete.
RecordOutput::~RecordOutput() = default;

bool RecordOutput::AddFrame(std::span<const std::uint8_t> rgba, int delayMs) {
  return gif_ ? gif_->AddFrame(rgba, delayMs) : pngs_->AddFrame(rgba);
}

bool RecordOutput::Finish() {
  return gif_ ? gif_->Finish() : pngs_->Finish();
}

std::string RecordOutput::Error() const {
  return gif_ ? gif_->Error() : pngs_->Error();
}

int RecordOutput::FrameCount() const {
  return gif_ ? gif_->FrameCount() : pngs_->FrameCount();
}

}  // namespace nuvhost

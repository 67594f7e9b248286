/*
 * Picks one of four kinds of output in the constructor and sends every later call to it. Just one
 * of pngs_, encoded_ and gif_ is set there, or the constructor throws, so the other methods test
 * encoded_, then gif_, and take pngs_ as what is left without testing it. The destination is
 * checked and its missing folder made before a writer is built, so a refused path never reaches
 * one. Frames then go straight through to the writer, whose error text and frame count are read
 * back on demand.
 */
#include "record/RecordOutput.h"

#include <filesystem>

#include "core/HostError.h"
#include "core/RecordFormat.h"
#include "encode/GifWriter.h"
#include "encode/OutputFile.h"
#include "encode/PngFrameWriter.h"
#include "encode/SheetSink.h"
#include "encode/VideoSink.h"
#include "encode/WebPSink.h"

namespace nuvhost {

RecordOutput::RecordOutput(const std::string& path, int width, int height, bool alpha, int quality,
                           int encodeThreads, std::optional<Invocation::Sheet> sheet)
    : path_(path) {
  using encode::OutputFile;
  if (IsFolder(path)) {
    // "out//" becomes "out", while "/" stays as it is. With a slash left on, the system's lookup
    // of a regular file fails, and the file could not be told from a missing one.
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const OutputFile::Target target = OutputFile::Resolve(folder);
    // Unknown is let through here; if the writer then cannot start, its own error is thrown at the
    // end of the constructor.
    if (target.kind != OutputFile::Kind::Missing && target.kind != OutputFile::Kind::Folder &&
        target.kind != OutputFile::Kind::Unknown) {
      throw HostError::Usage(path + ": PNG frames go into a folder, and this is " +
                             OutputFile::Describe(target.kind, target.path));
    }
    pngs_ = std::make_unique<encode::PngFrameWriter>(path, width, height);
    pngs_->EncodeThreads(encodeThreads);
  } else {
    const OutputFile::Target target = OutputFile::Resolve(path);
    if (target.kind == OutputFile::Kind::BlockDevice)
      throw HostError::Usage(path + ": is a block device, which a recording is not written over");
    // The folders of a new file are made, as those of PNG frames are; not those a dangling
    // symlink names, which may be anywhere.
    const std::filesystem::path parent = std::filesystem::path(target.path).parent_path();
    // The overloads taking ec do not throw, so a failure can be reported with the path. An error
    // in exists() also reads as false and leads on to create_directories, which sets ec afresh. A
    // bare name such as "a.gif" has an empty parent and skips all this.
    std::error_code ec;
    if (target.kind == OutputFile::Kind::Missing && !parent.empty() &&
        !std::filesystem::exists(parent, ec)) {
      if (target.path != path)
        throw HostError::Failure(path + ": a symlink to " + target.path +
                                 ", whose folder does not exist");
      std::filesystem::create_directories(parent, ec);
      if (ec)
        throw HostError::Failure(path + ": cannot make the folder " + parent.string() + " (" +
                                 ec.message() + ")");
    }
    // The Png case reads the sheet without testing it, so Of must answer Png only when told there
    // is one.
    switch (RecordFormat::Of(path, sheet.has_value())) {
      case RecordFormat::Kind::Png:
        encoded_ =
            std::make_unique<encode::SheetSink>(path, width, height, sheet->columns, sheet->rows);
        break;
      case RecordFormat::Kind::Mp4:
        // The false is the alpha argument: an MP4 is written opaque even when the caller asked to
        // keep alpha.
        encoded_ = std::make_unique<encode::VideoSink>(path, encode::VideoSink::Codec::H264, width,
                                                       height, false, quality, encodeThreads);
        break;
      case RecordFormat::Kind::WebM:
        encoded_ = std::make_unique<encode::VideoSink>(path, encode::VideoSink::Codec::Vp9, width,
                                                       height, alpha, quality, encodeThreads);
        break;
      case RecordFormat::Kind::WebP:
        encoded_ =
            std::make_unique<encode::WebPSink>(path, width, height, alpha, quality, encodeThreads);
        break;
      // Any other kind ends up as a GIF, which takes no quality. Its alpha and threads are set
      // before the first frame can arrive.
      default:
        gif_ = std::make_unique<encode::GifWriter>(path, width, height);
        gif_->KeepAlpha(alpha);
        gif_->EncodeThreads(encodeThreads);
        break;
    }
  }
  // Needs one of the writers set, as Error() reads through it.
  const std::string error = Error();
  if (!error.empty()) throw HostError::Failure(error);
}

// Defined here because the header only forward-declares the GIF and PNG writers, and unique_ptr
// needs the whole type to delete them.
RecordOutput::~RecordOutput() = default;

bool RecordOutput::AddFrame(std::span<const std::uint8_t> rgba, int delayMs) {
  if (encoded_) return encoded_->AddFrame(rgba, delayMs);
  return gif_ ? gif_->AddFrame(rgba, delayMs) : pngs_->AddFrame(rgba);
}

bool RecordOutput::Finish() {
  if (encoded_) return encoded_->Finish();
  return gif_ ? gif_->Finish() : pngs_->Finish();
}

std::string RecordOutput::Error() const {
  if (encoded_) return encoded_->Error();
  return gif_ ? gif_->Error() : pngs_->Error();
}

int RecordOutput::FrameCount() const {
  if (encoded_) return encoded_->FrameCount();
  return gif_ ? gif_->FrameCount() : pngs_->FrameCount();
}

std::string RecordOutput::Stopped(const std::string& signal) const {
  const std::string frames =
      std::to_string(FrameCount()) + (FrameCount() == 1 ? " frame" : " frames");
  // Frames in a folder are files of their own, so the message counts them instead of saying that
  // nothing was written.
  if (pngs_) return path_ + ": the run was stopped by " + signal + " after " + frames;
  if (encoded_ && encoded_->SentInPart())
    return (path_ == "-" ? std::string("standard output") : path_) + ": the run was stopped by " +
           signal + " after " + frames + "; the " + encoded_->What() + " sent is cut short";
  if (encoded_) return path_ + ": not written, the run was stopped by " + signal;
  // Neither pngs_ nor encoded_ is set by now, so gif_ must be.
  if (gif_->Streaming())
    return (path_ == "-" ? std::string("standard output") : path_) + ": the run was stopped by " +
           signal + " after " + frames + "; the GIF sent is cut short";
  return path_ + ": not written, the run was stopped by " + signal;
}

}  // namespace nuvhost

/*
 * Compresses RGBA frames to PNG in memory with libpng, then writes each through an OutputFile
 * under its number. With one thread AddFrame runs both steps itself; with more it hands the pixels
 * to a FramePipeline, whose callbacks run the same two steps. Compressing touches no member, while
 * writing moves count_, which names the next file, and sets error_, which stops later calls.
 * Finish comes last, because the final count decides which files in the folder are left over.
 */
#include "encode/PngFrameWriter.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

#include "encode/FramePipeline.h"
#include "encode/GifWriter.h"
#include "encode/OutputFile.h"

namespace nuvhost::encode {

namespace {

constexpr char kPrefix[] = "frame_";
constexpr char kSuffix[] = ".png";
constexpr int kDigits = 5;

// The frame number of a file named as this writer names them, or -1.
long FrameNumber(const std::string& name) {
  const std::size_t prefix = sizeof(kPrefix) - 1, suffix = sizeof(kSuffix) - 1;
  // The length test comes first: at least 6 + 5 + 4 = 15 characters, so the subtractions cannot
  // wrap and prefix and suffix cannot overlap.
  if (name.size() < prefix + kDigits + suffix || name.compare(0, prefix, kPrefix) != 0 ||
      name.compare(name.size() - suffix, suffix, kSuffix) != 0) {
    return -1;
  }
  const std::string digits = name.substr(prefix, name.size() - prefix - suffix);
  // Exactly as this writer pads them, or longer only past the padding.
  if (digits.size() > 9 || (digits.size() > kDigits && digits[0] == '0')) return -1;
  // At most nine digits get here, so the value fits even a 32-bit long. frame_00012.png gives 12
  // and frame_100000.png gives 100000, but frame_000012.png was refused above for its extra zero.
  long number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

}  // namespace

PngFrameWriter::PngFrameWriter(std::string folder, int width, int height)
    : folder_(std::move(folder)), width_(width), height_(height) {
  if (folder_.empty()) folder_.assign(1, '.');
  if (width <= 0 || height <= 0) {
    error_ = folder_ + ": image size " + std::to_string(width) + "x" + std::to_string(height) +
             " is not valid";
    return;
  }
  std::error_code ec;
  // The return value is false for a folder that already exists, so the error code and a look at
  // the path decide instead.
  std::filesystem::create_directories(folder_, ec);
  if (ec || !std::filesystem::is_directory(folder_, ec)) {
    error_ = folder_ + ": cannot make the folder" + (ec ? " (" + ec.message() + ")" : "");
  }
}

std::string PngFrameWriter::FramePath(int index) const {
  char name[32];
  // The width comes from kDigits as a minimum: 7 gives frame_00007.png, and 123456 keeps its six
  // digits, a form FrameNumber also accepts.
  std::snprintf(name, sizeof name, "%s%0*d%s", kPrefix, kDigits, index, kSuffix);
  return (std::filesystem::path(folder_) / name).string();
}

// Defined here because the header only declares FramePipeline, and the unique_ptr needs the whole
// type to delete it.
PngFrameWriter::~PngFrameWriter() = default;

bool PngFrameWriter::Encode(int width, int height, std::span<const std::uint8_t> rgba,
                            std::vector<std::uint8_t>& encoded, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  // A buffer of the raw size holds nearly every frame, compressed in one pass; one that needs
  // more is told so and compressed again.
  if (encoded.size() < rgba.size()) encoded.resize(rgba.size());
  // Goes in as the room in the buffer and comes back as the bytes used or, when the room was
  // short, needed.
  png_alloc_size_t size = encoded.size();
  bool ok =
      png_image_write_to_memory(&image, encoded.data(), &size, 0, rgba.data(), 0, nullptr) != 0;
  if (!ok && (image.warning_or_error & PNG_IMAGE_ERROR) == 0 && size > encoded.size()) {
    png_image_free(&image);
    encoded.resize(size);
    ok = png_image_write_to_memory(&image, encoded.data(), &size, 0, rgba.data(), 0, nullptr) != 0;
  }
  if (!ok) error = image.message;
  png_image_free(&image);
  // Shrinking keeps the capacity, so a buffer used again for the next frame need not be allocated
  // anew. A failure leaves it empty.
  encoded.resize(ok ? size : 0);
  return ok;
}

bool PngFrameWriter::WriteFrame(const std::vector<std::uint8_t>& encoded,
                                const std::string& codingError) {
  const std::string path = FramePath(count_);
  // Encode does not know the frame's number, so its failure is carried here, where count_ supplies
  // it.
  if (!codingError.empty()) {
    error_ = path + ": cannot encode the frame (" + codingError + ")" + WrittenSoFar();
    return false;
  }
  // Each frame takes its name whole: a frame of an earlier run, or a symlink planted under its
  // name, is replaced, never written through.
  OutputFile file;
  if (!file.Open(path, OutputFile::Mode::Member) || !file.Write(encoded.data(), encoded.size()) ||
      !file.Commit()) {
    error_ = file.Error() + WrittenSoFar();
    return false;
  }
  // Counted only after the commit, so that an error text never includes the frame that failed.
  ++count_;
  return true;
}

bool PngFrameWriter::AddFrame(std::span<const std::uint8_t> rgba) {
  if (!Ok()) return false;
  if (rgba.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4) {
    // The number is added_, not count_: frames still queued are accepted but not yet written.
    error_ = FramePath(added_) + ": frame of " + std::to_string(rgba.size()) + " bytes, not " +
             std::to_string(width_) + "x" + std::to_string(height_) + "x4";
    return false;
  }
  if (threads_ > 1 && !pipeline_) {
    try {
      // The callbacks use this object's members. pipeline_ is declared last and so destroyed
      // first, while those members still exist.
      pipeline_ = std::make_unique<FramePipeline>(
          threads_, GifWriter::kFramesPerThread,
          [this](int /*worker*/, FramePipeline::Frame& frame) {
            Encode(width_, height_, frame.input, frame.output, frame.error);
          },
          [this](FramePipeline::Frame& frame) { return WriteFrame(frame.output, frame.error); });
    } catch (const std::exception&) {
      threads_ = 1;  // no thread to be had: the calling thread does it all
    }
  }
  ++added_;
  if (pipeline_) return pipeline_->Submit(rgba, 0);
  std::string codingError;
  Encode(width_, height_, rgba, encoded_, codingError);
  return WriteFrame(encoded_, codingError);
}

std::string PngFrameWriter::WrittenSoFar() const {
  if (count_ == 0) return "; no frame of this run was written";
  const std::string first = std::filesystem::path(FramePath(0)).filename().string();
  if (count_ == 1) return "; 1 frame of this run was written (" + first + ")";
  // With count_ at 12 the range runs from frame_00000.png to frame_00011.png.
  return "; " + std::to_string(count_) + " frames of this run were written (" + first + " to " +
         std::filesystem::path(FramePath(count_ - 1)).filename().string() + ")";
}

bool PngFrameWriter::Finish() {
  if (!Ok()) return false;
  // Until the queue is empty count_ is still growing, and the comparison below would take this
  // run's own frames for leftovers.
  if (pipeline_ && !pipeline_->Drain()) return false;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    const std::string name = entry.path().filename().string();
    const long number = FrameNumber(name);
    // Names of another form give -1, below any count, and stay. With count_ at 3, frame_00002.png
    // stays and frame_00003.png goes.
    if (number >= count_ && entry.is_regular_file(ec)) {
      std::error_code removeError;
      std::filesystem::remove(entry.path(), removeError);
      if (removeError) {
        error_ = entry.path().string() + ": cannot remove this frame of an earlier run (" +
                 removeError.message() + ")";
        return false;
      }
    }
  }
  if (ec) {
    error_ = folder_ + ": cannot list the folder (" + ec.message() + ")";
    return false;
  }
  return true;
}

}  // namespace nuvhost::encode

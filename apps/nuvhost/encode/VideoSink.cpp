#include "encode/VideoSink.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <exception>
#include <mutex>

namespace nuvhost::encode {

namespace {

constexpr int kIoBufferBytes = 1 << 16;
// Memory for RGBA frames waiting for their segments' encoders: at 640x480 a run of 8 VP9
// segments, whose frames come three times as fast as one codes them, at 1080p fewer.
constexpr std::size_t kQueuedBytes = std::size_t{128} << 20;
constexpr std::size_t kFewestQueued = 8;
constexpr std::size_t kMaxQueuedFrames = 4096;
constexpr std::size_t kSpareBuffers = 16;
// Memory for the encoders of the segments coded at once, each of which holds about this many
// of its frames (x264 to look ahead and on its frame threads, libvpx its references and
// alternate frames): measured at 640x480, 8 segments of either take 350 to 550 MB; at 1080p
// 2 at once about as much.
constexpr std::size_t kCodingBytes = std::size_t{1} << 30;
constexpr std::size_t kX264HeldFrames = 128;
constexpr std::size_t kVp9HeldFrames = 128;

// FFmpeg's messages would go to standard error, where the progress bar and our own one-line
// errors are: the last error it logs is kept instead, as the reason of a failure.
std::mutex logMutex;
std::string lastLogError;

void KeepLogError(void* context, int level, const char* format, va_list args) {
  if (level > AV_LOG_ERROR) return;
  char line[512];
  int prefix = 0;  // av_log_format_line keeps its own state for whole lines; not needed here
  av_log_format_line(context, level, format, args, line, sizeof line, &prefix);
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // The "[libx264 @ 0x...] " prefix says nothing to a person.
  if (const auto close = text.find("] "); text.starts_with("[") && close != std::string::npos)
    text.erase(0, close + 2);
  const std::lock_guard<std::mutex> lock(logMutex);
  lastLogError = text;
}

std::string TakeLogError() {
  const std::lock_guard<std::mutex> lock(logMutex);
  std::string text;
  text.swap(lastLogError);
  return text;
}

std::string Reason(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// The temporary file, opened again to be read back.
struct ReadBack {
  int fd = -1;
};

int ReadBytes(void* opaque, std::uint8_t* bytes, int size) {
  const auto* back = static_cast<ReadBack*>(opaque);
  for (;;) {
    const ssize_t got = ::read(back->fd, bytes, static_cast<std::size_t>(size));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return AVERROR(errno);
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
  }
}

std::int64_t SeekBack(void* opaque, std::int64_t offset, int whence) {
  const auto* back = static_cast<ReadBack*>(opaque);
  if (whence & AVSEEK_SIZE) return -1;
  const off_t at = ::lseek(back->fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : at;
}

// Removes from an H.264 packet in Annex B (NAL units after start codes) the SEI units of user
// data (payload type 5); a packet in another form is left as it is.
void DropUserData(AVPacket& packet) {
  const std::uint8_t* data = packet.data;
  const auto size = static_cast<std::size_t>(packet.size);
  // Where each unit's start code begins, its leading zero byte included.
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at + 3 <= size; ++at) {
    if (data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1) {
      starts.push_back(at > 0 && data[at - 1] == 0 ? at - 1 : at);
      at += 2;
    }
  }
  if (starts.empty() || starts.front() != 0) return;
  if (av_packet_make_writable(&packet) < 0) return;
  std::uint8_t* bytes = packet.data;
  std::size_t kept = 0;
  for (std::size_t u = 0; u < starts.size(); ++u) {
    const std::size_t begin = starts[u];
    const std::size_t end = u + 1 < starts.size() ? starts[u + 1] : size;
    std::size_t header = begin + 2;
    while (header < end && bytes[header] != 1) ++header;
    ++header;  // past the start code's 1
    const bool userData = header + 1 < end && (bytes[header] & 0x1f) == 6 && bytes[header + 1] == 5;
    if (userData) continue;
    std::memmove(bytes + kept, bytes + begin, end - begin);
    kept += end - begin;
  }
  if (kept < size) av_shrink_packet(&packet, static_cast<int>(kept));
}

}  // namespace

int VideoSink::OpenToReadBack(AVFormatContext* format, AVIOContext** io, const char* /*url*/,
                              int flags, AVDictionary** /*options*/) {
  auto* self = static_cast<VideoSink*>(format->opaque);
  // Nothing but reading back the file being written.
  if ((flags & AVIO_FLAG_WRITE) || self->file_.TemporaryPath().empty()) return AVERROR(EPERM);
  // What the file holds buffered goes to the disk first.
  if (self->file_.Seek(0, SEEK_CUR) < 0) return AVERROR(EIO);
  auto* back = new ReadBack;
  back->fd = ::open(self->file_.TemporaryPath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (back->fd < 0) {
    const int error = errno;
    delete back;
    return AVERROR(error);
  }
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
  *io = buffer ? avio_alloc_context(buffer, kIoBufferBytes, 0, back, ReadBytes, nullptr, SeekBack)
               : nullptr;
  if (!*io) {
    av_free(buffer);
    ::close(back->fd);
    delete back;
    return AVERROR(ENOMEM);
  }
  return 0;
}

int VideoSink::CloseReadBack(AVFormatContext* format, AVIOContext* io) {
  if (!io) return 0;
  // The muxer's own output is ours to free, not its.
  auto* self = static_cast<VideoSink*>(format->opaque);
  if (io == self->io_) return 0;
  auto* back = static_cast<ReadBack*>(io->opaque);
  av_freep(&io->buffer);
  avio_context_free(&io);
  if (back) {
    ::close(back->fd);
    delete back;
  }
  return 0;
}

int VideoSink::ConstantRateFactor(Codec codec, int quality) {
  const double q = std::clamp(quality, 0, 100);
  return codec == Codec::H264 ? static_cast<int>(std::lround(51. - 0.38 * q))
                              : static_cast<int>(std::lround(63. - 0.43 * q));
}

VideoSink::VideoSink(std::string path, Codec codec, int width, int height, bool alpha, int quality,
                     int threads)
    : path_(std::move(path)), codec_(codec), width_(width), height_(height) {
  static std::once_flag logOnce;
  std::call_once(logOnce, [] { av_log_set_callback(KeepLogError); });
  TakeLogError();  // what an earlier run logged is not this one's reason
  if (!file_.Open(path_)) {
    error_ = file_.Error();
    return;
  }
  Start(width, height, alpha && codec == Codec::Vp9, quality, std::max(threads, 1));
}

bool VideoSink::Start(int width, int height, bool alpha, int quality, int threads) {
  const bool h264 = codec_ == Codec::H264;
  alpha_ = alpha;
  quality_ = quality;
  threads_ = threads;
  // Segments at once: as many as the threads, within what their encoders hold of their frames.
  const AVPixelFormat pixels = alpha_ ? AV_PIX_FMT_YUVA420P : AV_PIX_FMT_YUV420P;
  const auto frameBytes =
      static_cast<std::size_t>(std::max(av_image_get_buffer_size(pixels, width_, height_, 1), 1));
  const std::size_t held = codec_ == Codec::H264 ? kX264HeldFrames : kVp9HeldFrames;
  maxSegments_ = std::clamp<std::size_t>(kCodingBytes / (frameBytes * held), 1,
                                         static_cast<std::size_t>(threads));
  if (h264 && (width % 2 != 0 || height % 2 != 0))
    return Fail("an MP4 video needs an even width and height (--size)", 0);
  int code = avformat_alloc_output_context2(&format_, nullptr, h264 ? "mp4" : "webm", nullptr);
  if (code < 0 || !format_) return Fail("cannot start the video", code);
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
  if (!buffer) return Fail("cannot start the video", AVERROR(ENOMEM));
  // A stream cannot go back: no seek callback tells the muxer so.
  io_ = avio_alloc_context(buffer, kIoBufferBytes, 1, this, nullptr, WritePacket,
                           file_.Streaming() ? nullptr : SeekTo);
  if (!io_) {
    av_free(buffer);
    return Fail("cannot start the video", AVERROR(ENOMEM));
  }
  format_->pb = io_;
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  // A WebM's identifiers would otherwise be random: the same frames make the same file.
  if (!h264) format_->flags |= AVFMT_FLAG_BITEXACT;
  format_->opaque = this;
  format_->io_open = OpenToReadBack;
  format_->io_close2 = CloseReadBack;

  stream_ = avformat_new_stream(format_, nullptr);
  if (!stream_) return Fail("cannot start the video", AVERROR(ENOMEM));
  firstEncoder_ = OpenEncoder();
  if (!firstEncoder_) return false;
  code = avcodec_parameters_from_context(stream_->codecpar, firstEncoder_);
  if (code < 0) return Fail("cannot start the video", code);
  stream_->time_base = firstEncoder_->time_base;
  stream_->avg_frame_rate = firstEncoder_->framerate;
  stream_->r_frame_rate = firstEncoder_->framerate;

  AVDictionary* options = nullptr;
  if (h264)
    av_dict_set(&options, "movflags",
                file_.Streaming() ? "frag_keyframe+empty_moov+default_base_moof" : "faststart", 0);
  code = avformat_write_header(format_, &options);
  av_dict_free(&options);
  if (code < 0) return Fail("cannot write the video", code);

  // RGBA frames waiting for their segments: within kQueuedBytes, and a few at least.
  const std::size_t rgbaBytes =
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  budget_ = std::make_unique<VideoSegment::Budget>(static_cast<std::ptrdiff_t>(
      std::clamp<std::size_t>(kQueuedBytes / rgbaBytes, kFewestQueued, kMaxQueuedFrames)));
  return true;
}

SwsContext* VideoSink::MakeScale() {
  const AVPixelFormat pixels = alpha_ ? AV_PIX_FMT_YUVA420P : AV_PIX_FMT_YUV420P;
  SwsContext* scale = sws_alloc_context();
  if (!scale) {
    Fail("cannot start the video (no RGBA conversion)", AVERROR(ENOMEM));
    return nullptr;
  }
  av_opt_set_int(scale, "srcw", width_, 0);
  av_opt_set_int(scale, "srch", height_, 0);
  av_opt_set_int(scale, "src_format", AV_PIX_FMT_RGBA, 0);
  av_opt_set_int(scale, "dstw", width_, 0);
  av_opt_set_int(scale, "dsth", height_, 0);
  av_opt_set_int(scale, "dst_format", pixels, 0);
  av_opt_set_int(scale, "sws_flags", SWS_BICUBIC | SWS_ACCURATE_RND, 0);
  const int code = sws_init_context(scale, nullptr, nullptr);
  if (code < 0) {
    sws_freeContext(scale);
    Fail("cannot start the video (no RGBA conversion)", code);
    return nullptr;
  }
  // Limited-range BT.709, as the stream says.
  sws_setColorspaceDetails(scale, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                           sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
  return scale;
}

AVCodecContext* VideoSink::OpenEncoder() {
  const bool h264 = codec_ == Codec::H264;
  const char* encoderName = h264 ? "libx264" : "libvpx-vp9";
  const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
  if (!encoder) {
    Fail(std::string("cannot start the video: FFmpeg has no ") + encoderName + " encoder", 0);
    return nullptr;
  }
  AVCodecContext* context = avcodec_alloc_context3(encoder);
  if (!context) {
    Fail("cannot start the video", AVERROR(ENOMEM));
    return nullptr;
  }
  context->width = width_;
  context->height = height_;
  context->pix_fmt = alpha_ ? AV_PIX_FMT_YUVA420P : AV_PIX_FMT_YUV420P;
  // One tick per unit of time: the turn's own frame rate, 1000/34 per second.
  context->time_base = AVRational{kTickMs, 1000};
  context->framerate = AVRational{1000, kTickMs};
  context->sample_aspect_ratio = AVRational{1, 1};
  context->color_range = AVCOL_RANGE_MPEG;
  context->colorspace = AVCOL_SPC_BT709;
  context->color_primaries = AVCOL_PRI_BT709;
  context->color_trc = AVCOL_TRC_BT709;
  context->bit_rate = 0;  // constant quality
  // libvpx codes the same whatever its threads, past one: those the segments at once leave.
  context->thread_count =
      h264 ? kX264Threads
           : std::max(kVp9Threads,
                      threads_ / static_cast<int>(std::max<std::size_t>(maxSegments_, 1)));
  // Each segment is closed: it starts with a keyframe, and no other comes within it.
  context->gop_size = kSegmentFrames;
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const std::string crf = std::to_string(ConstantRateFactor(codec_, quality_));
  av_opt_set(context->priv_data, "crf", crf.c_str(), 0);
  if (h264) {
    av_opt_set(context->priv_data, "preset", "medium", 0);
  } else {
    // libvpx's slowest settings are its defaults; these keep a turn's encode within seconds.
    av_opt_set(context->priv_data, "deadline", "good", 0);
    av_opt_set(context->priv_data, "cpu-used", "4", 0);
    av_opt_set(context->priv_data, "row-mt", "1", 0);
    // Tiles of at least 256 pixels, as many as the width takes up to 4: fixed by the picture,
    // not the threads.
    av_opt_set(context->priv_data, "tile-columns", "2", 0);
  }
  const int code = avcodec_open2(context, encoder, nullptr);
  if (code < 0) {
    avcodec_free_context(&context);
    Fail("cannot start the " + std::string(encoderName) + " encoder", code);
    return nullptr;
  }
  return context;
}

VideoSink::~VideoSink() {
  // The segments' threads stop before the budget they count in goes.
  segments_.clear();
  budget_.reset();
  avcodec_free_context(&firstEncoder_);
  if (format_) avformat_free_context(format_);
  if (io_) av_freep(&io_->buffer);
  avio_context_free(&io_);
  // The OutputFile removes the temporary file of a run not finished.
}

bool VideoSink::Fail(const std::string& what, int code) {
  if (!error_.empty()) return false;
  if (!file_.Ok()) {
    error_ = file_.Error();
  } else {
    std::string reason = TakeLogError();
    if (reason.empty() && code < 0) reason = Reason(code);
    error_ = Name() + ": " + what + (reason.empty() ? "" : " (" + reason + ")");
  }
  return false;
}

int VideoSink::WritePacket(void* opaque, std::uint8_t* bytes, int size) {
  auto* self = static_cast<VideoSink*>(opaque);
  return self->file_.Write(bytes, static_cast<std::size_t>(size)) ? size : AVERROR(EIO);
}

std::int64_t VideoSink::SeekTo(void* opaque, std::int64_t offset, int whence) {
  auto* self = static_cast<VideoSink*>(opaque);
  if (whence & AVSEEK_SIZE) return -1;  // not needed to write
  const off_t at = self->file_.Seek(static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(EIO) : at;
}

bool VideoSink::AddFrame(std::span<const std::uint8_t> rgba, int delayMs) {
  if (!error_.empty() || finished_) return false;
  if (rgba.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4)
    return Fail("a frame of the wrong size", 0);
  if (frames_ % kSegmentFrames == 0 && !NextSegment()) return false;
  // A frame starts at the tick nearest its start in the run, after the frame before.
  const auto tick = [](std::int64_t ms) {
    return static_cast<std::int64_t>(std::llround(static_cast<double>(ms) / kTickMs));
  };
  const std::int64_t pts = std::max(nextPts_, tick(startMs_));
  startMs_ += std::max(delayMs, 0);
  nextPts_ = std::max(pts + 1, tick(startMs_));
  durations_[pts] = nextPts_ - pts;
  std::vector<std::uint8_t> pixels = TakeBuffer();
  pixels.assign(rgba.begin(), rgba.end());
  segments_.back()->Add(std::move(pixels), pts);
  ++frames_;
  return true;
}

bool VideoSink::NextSegment() {
  if (!segments_.empty()) segments_.back()->End();
  while (segments_.size() >= maxSegments_)
    if (!WriteOldest()) return false;
  AVCodecContext* encoder = firstEncoder_ ? firstEncoder_ : OpenEncoder();
  firstEncoder_ = nullptr;
  if (!encoder) return false;
  SwsContext* scale = MakeScale();
  if (!scale) {
    avcodec_free_context(&encoder);
    return false;
  }
  try {
    segments_.push_back(std::make_unique<VideoSegment>(
        encoder, scale, *budget_, [this](std::vector<std::uint8_t> pixels) {
          const std::lock_guard<std::mutex> lock(spareMutex_);
          // As many as can wait at once, and no more.
          if (spare_.size() < kSpareBuffers) spare_.push_back(std::move(pixels));
        }));
  } catch (const std::exception&) {
    return Fail("cannot encode the video (no thread to code it on)", 0);
  }
  return true;
}

std::vector<std::uint8_t> VideoSink::TakeBuffer() {
  const std::lock_guard<std::mutex> lock(spareMutex_);
  if (spare_.empty()) return {};
  std::vector<std::uint8_t> pixels = std::move(spare_.back());
  spare_.pop_back();
  return pixels;
}

bool VideoSink::WriteOldest() {
  VideoSegment& segment = *segments_.front();
  if (!segment.Wait()) return Fail("cannot encode the video", segment.Code());
  // Every x264 starts its stream with a note of its version and settings, the same each time:
  // the video keeps the first segment's.
  if (codec_ == Codec::H264 && segmentsWritten_ > 0 && !segment.Packets().empty())
    DropUserData(*segment.Packets().front());
  ++segmentsWritten_;
  for (AVPacket*& packet : segment.Packets()) {
    // The encoder does not carry how long each frame shows; the muxer needs it for the last.
    if (const auto duration = durations_.find(packet->pts); duration != durations_.end()) {
      packet->duration = duration->second;
      durations_.erase(duration);
    }
    packet->stream_index = stream_->index;
    av_packet_rescale_ts(packet, segment.Encoder()->time_base, stream_->time_base);
    // The muxer takes the packet's data, and frees what it leaves.
    const int code = av_interleaved_write_frame(format_, packet);
    av_packet_free(&packet);
    if (code < 0) return Fail("cannot write the video", code);
  }
  segment.Packets().clear();
  segments_.pop_front();
  return true;
}

bool VideoSink::Finish() {
  if (!error_.empty() || finished_) return false;
  if (frames_ == 0) return Fail("no frame to write", 0);
  segments_.back()->End();
  while (!segments_.empty())
    if (!WriteOldest()) return false;
  const int code = av_write_trailer(format_);
  if (code < 0) return Fail("cannot write the video", code);
  avio_flush(io_);
  if (io_->error < 0) return Fail("cannot write the video", io_->error);
  if (!file_.Commit()) return Fail("cannot write the video", 0);
  finished_ = true;
  return true;
}

}  // namespace nuvhost::encode

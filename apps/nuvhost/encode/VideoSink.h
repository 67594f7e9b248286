#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "encode/FileSink.h"
#include "encode/OutputFile.h"
#include "encode/VideoSegment.h"

struct AVCodecContext;
struct AVDictionary;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace nuvhost::encode {

// Writes the frames of a run as a video: H.264 in MP4 (yuv420p), or VP9 in WebM (yuv420p, or
// yuva420p keeping the alpha of a transparent background). Frames are timed in ticks: the time
// base is one tick (34 ms), so the frame rate is that of the turn, and a frame's start is its
// start in the run rounded to a tick. The bytes go through encode::OutputFile, so a regular
// file takes its place only once complete, an MP4 with its index first; to a stream an MP4 is
// fragmented (it cannot go back to write its index), and a WebM goes without its seek index. Errors
// name the path; after the first one every call fails and Error() keeps it.
//
// The video is made of closed segments of kSegmentFrames frames, each from a keyframe and coded
// by an encoder of its own (encode::VideoSegment), which converts its frames from RGBA too, up
// to `threads` of them at once, their packets muxed in order. The video
// is the same byte for byte whatever the number asked for: the segments are fixed by the
// frames, libvpx codes rows of fixed tile columns alike on any threads past one (each segment
// has at least kVp9Threads, more where memory keeps the segments at once fewer), and x264's frame
// threads, which shape what it codes, are kX264Threads, on every machine alike.
class VideoSink : public FileSink {
 public:
  enum class Codec { H264, Vp9 };

  // quality: 0 (smallest) to 100 (best), mapped to the codec's constant quality (CRF).
  // alpha: keep the frames' alpha (VP9 only; H.264 has none). threads: how many segments are
  // coded at once.
  VideoSink(std::string path, Codec codec, int width, int height, bool alpha, int quality,
            int threads = 1);

  // About 2 s, as streamed video has its keyframes. At the same quality a 10-second turn at
  // 640x480 is 0.5 % larger in MP4 than in one piece, 2.8 % in WebM; segments of 1 s cost 7 to
  // 9 % and were no faster.
  static constexpr int kSegmentFrames = 60;
  static constexpr int kX264Threads = 4;
  static constexpr int kVp9Threads = 2;
  // Without Finish, the partial file is removed (a stream keeps what it was sent).
  ~VideoSink() override;
  VideoSink(const VideoSink&) = delete;
  VideoSink& operator=(const VideoSink&) = delete;

  // The CRF that `quality` (0 to 100) maps to: x264's 51 to 13 (23, its own default, at 75),
  // VP9's 63 to 20 (31 at 75).
  static int ConstantRateFactor(Codec codec, int quality);

  bool AddFrame(std::span<const std::uint8_t> rgba, int delayMs) override;
  bool Finish() override;
  std::string Error() const override { return error_; }
  int FrameCount() const override { return frames_; }
  bool SentInPart() const override { return file_.Streaming(); }
  const char* What() const override { return codec_ == Codec::H264 ? "MP4 video" : "WebM video"; }

 private:
  bool Start(int width, int height, bool alpha, int quality, int threads);
  // A new encoder, opened, for a segment; nullptr after Fail.
  AVCodecContext* OpenEncoder();
  // The conversion from RGBA for a segment: BT.709, limited range; nullptr after Fail.
  SwsContext* MakeScale();
  // Ends the segment being filled and starts the next, once fewer than maxSegments_ are being
  // coded.
  bool NextSegment();
  // Waits for the oldest segment and writes its packets.
  bool WriteOldest();
  // A buffer for a frame's pixels: one a segment gave back, else a new one.
  std::vector<std::uint8_t> TakeBuffer();
  // The path as errors name it.
  std::string Name() const { return path_ == "-" ? "standard output" : path_; }
  // Keeps the first error: the file's own where it failed, else `what` and FFmpeg's reason.
  bool Fail(const std::string& what, int code);
  static int WritePacket(void* opaque, std::uint8_t* bytes, int size);
  static std::int64_t SeekTo(void* opaque, std::int64_t offset, int whence);
  // An MP4 file is made to start with its index, as players on the web want it: the muxer
  // reads back what it wrote to move it along. It opens only the temporary file, for reading.
  static int OpenToReadBack(AVFormatContext* format, AVIOContext** io, const char* url, int flags,
                            AVDictionary** options);
  static int CloseReadBack(AVFormatContext* format, AVIOContext* io);

  std::string path_;
  Codec codec_;
  int width_;
  int height_;
  encode::OutputFile file_;
  AVFormatContext* format_ = nullptr;
  AVIOContext* io_ = nullptr;
  bool alpha_ = false;
  int quality_ = 0;
  int threads_ = 1;
  std::size_t maxSegments_ = 1;
  AVCodecContext* firstEncoder_ = nullptr;  // the first segment's, opened with the file
  AVStream* stream_ = nullptr;
  std::unique_ptr<VideoSegment::Budget> budget_;
  std::deque<std::unique_ptr<VideoSegment>> segments_;  // not yet written, oldest first
  // Frames' buffers given back by the segments, kept for the next frames: fresh pages for every
  // frame cost more than copying it.
  std::mutex spareMutex_;
  std::vector<std::vector<std::uint8_t>> spare_;
  std::int64_t startMs_ = 0;                        // where the next frame begins in the run
  std::int64_t nextPts_ = 0;                        // the first tick the next frame may take
  std::map<std::int64_t, std::int64_t> durations_;  // ticks, by pts, of frames in the encoder
  int frames_ = 0;
  int segmentsWritten_ = 0;
  bool finished_ = false;
  std::string error_;
};

}  // namespace nuvhost::encode

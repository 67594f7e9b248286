#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace nuvhost::encode {

// A run of a video's frames from a keyframe, coded by an encoder of its own on a thread of its
// own, so that the segments of one video are coded at the same time, each frame converted from
// RGBA there too; its packets wait, in order, for the muxer. What it codes depends on its
// frames alone, not on when they come.
// Each frame queued holds one of `budget`'s counts until the encoder has taken it, so that the
// frames waiting in all segments stay within the memory the caller allows.
class VideoSegment {
 public:
  using Budget = std::counting_semaphore<>;
  // Given each frame's pixels once they are converted, on the segment's thread, to use again.
  using GiveBack = std::function<void(std::vector<std::uint8_t>)>;

  // Takes the opened encoder and the conversion from RGBA to its pixels; starts the thread.
  // Throws std::system_error when it cannot.
  VideoSegment(AVCodecContext* encoder, SwsContext* scale, Budget& budget, GiveBack giveBack);
  // Stops the thread (frames not yet coded are dropped) and frees the encoder and packets.
  ~VideoSegment();
  VideoSegment(const VideoSegment&) = delete;
  VideoSegment& operator=(const VideoSegment&) = delete;

  // Queues a frame of RGBA pixels (rows of the encoder's width), taking them, to be coded at
  // `pts`; waits first for a count of the budget.
  void Add(std::vector<std::uint8_t> rgba, std::int64_t pts);
  // No more frames: the encoder is emptied.
  void End();
  // Waits for the segment to be coded. False when the encoder failed: Code() is FFmpeg's.
  bool Wait();
  int Code() const { return code_; }
  // The packets in the order the encoder gave them; after Wait, the caller's.
  std::vector<AVPacket*>& Packets() { return packets_; }
  const AVCodecContext* Encoder() const { return encoder_; }

 private:
  struct Queued {
    std::vector<std::uint8_t> rgba;
    std::int64_t pts = 0;
  };
  void Free();
  void Run();
  // Converts a frame and sends it to the encoder.
  bool Convert(const Queued& queued);
  // Sends a frame (nullptr: the end) and keeps the packets it gives back.
  bool Encode(AVFrame* frame);

  AVCodecContext* encoder_;
  SwsContext* scale_;
  Budget& budget_;
  GiveBack giveBack_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Queued> frames_;  // not yet sent
  bool ended_ = false;
  bool stop_ = false;
  bool done_ = false;
  int code_ = 0;
  AVFrame* frame_ = nullptr;  // the converted frame
  AVPacket* packet_ = nullptr;
  std::vector<AVPacket*> packets_;
  std::thread thread_;
};

}  // namespace nuvhost::encode

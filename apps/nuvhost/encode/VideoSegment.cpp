/*
 * Codes queued RGBA frames into packets on a thread of its own. Add and End feed the queue, Run
 * takes frames from it, converts and encodes them, and Wait returns once the encoder is drained.
 * The mutex guards the queue and the flags, and one condition variable announces every change to
 * them. The packets and code_ are written by the thread without the lock, so they are to be read
 * only after Wait.
 */
#include "encode/VideoSegment.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <pthread.h>

#include <csignal>
#include <system_error>

namespace nuvhost::encode {

VideoSegment::VideoSegment(AVCodecContext* encoder, SwsContext* scale, Budget& budget,
                           GiveBack giveBack)
    : encoder_(encoder),
      scale_(scale),
      budget_(budget),
      giveBack_(std::move(giveBack)),
      frame_(av_frame_alloc()),
      packet_(av_packet_alloc()) {
  // The destructor does not run when a constructor throws, so each failure here frees by hand, the
  // encoder and scaler taken over included.
  if (!frame_ || !packet_) {
    Free();
    throw std::system_error(std::make_error_code(std::errc::not_enough_memory));
  }
  frame_->format = encoder_->pix_fmt;
  frame_->width = encoder_->width;
  frame_->height = encoder_->height;
  if (av_frame_get_buffer(frame_, 0) < 0) {
    Free();
    throw std::system_error(std::make_error_code(std::errc::not_enough_memory));
  }
  // The thread blocks every signal, so that the run's signals reach the thread that handles
  // them.
  sigset_t all, saved;
  sigfillset(&all);
  // A new thread inherits the mask of the one that creates it, so the mask is set before the start
  // and put back on both ways out.
  pthread_sigmask(SIG_SETMASK, &all, &saved);
  try {
    thread_ = std::thread(&VideoSegment::Run, this);
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    Free();
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

VideoSegment::~VideoSegment() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
  // Each frame left in the queue still holds a count that other segments may be waiting for.
  budget_.release(static_cast<std::ptrdiff_t>(frames_.size()));
  Free();
}

void VideoSegment::Free() {
  for (AVPacket* packet : packets_) av_packet_free(&packet);
  packets_.clear();
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  if (scale_) sws_freeContext(scale_);
  scale_ = nullptr;
  avcodec_free_context(&encoder_);
}

void VideoSegment::Add(std::vector<std::uint8_t> rgba, std::int64_t pts) {
  // Acquired before the mutex is taken: the thread needs that mutex to reach the frames whose
  // counts it gives back.
  budget_.acquire();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    frames_.push_back({std::move(rgba), pts});
  }
  changed_.notify_all();
}

void VideoSegment::End() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}

bool VideoSegment::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return done_; });
  return code_ == 0;
}

void VideoSegment::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || ended_ || !frames_.empty(); });
    if (stop_) return;
    if (frames_.empty()) break;  // ended, every frame sent
    Queued queued = std::move(frames_.front());
    frames_.pop_front();
    // Coding runs without the lock, so that Add can go on queueing meanwhile.
    lock.unlock();
    // After a failure (kept in code_) the frames are only let go.
    if (code_ == 0) Convert(queued);
    giveBack_(std::move(queued.rgba));
    budget_.release();
    lock.lock();
  }
  lock.unlock();
  // A null frame tells the encoder that no more come, and it hands out the packets it held back.
  if (code_ == 0) Encode(nullptr);
  lock.lock();
  done_ = true;
  changed_.notify_all();
}

bool VideoSegment::Convert(const Queued& queued) {
  // The encoder may still hold the frame before: then this one gets a buffer of its own.
  const int code = av_frame_make_writable(frame_);
  if (code < 0) {
    code_ = code;
    return false;
  }
  const std::uint8_t* source[1] = {queued.rgba.data()};
  const int stride[1] = {encoder_->width * 4};
  sws_scale(scale_, source, stride, 0, encoder_->height, frame_->data, frame_->linesize);
  frame_->pts = queued.pts;
  return Encode(frame_);
}

bool VideoSegment::Encode(AVFrame* frame) {
  int code = avcodec_send_frame(encoder_, frame);
  for (; code >= 0;) {
    code = avcodec_receive_packet(encoder_, packet_);
    // EAGAIN means that it wants another frame, EOF that it is drained; neither is a failure.
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
    if (code < 0) break;
    AVPacket* kept = av_packet_alloc();
    if (!kept) {
      code = AVERROR(ENOMEM);
      break;
    }
    // Moves the data without copying it and leaves packet_ blank for the next receive.
    av_packet_move_ref(kept, packet_);
    packets_.push_back(kept);
  }
  code_ = code;
  return false;
}

}  // namespace nuvhost::encode

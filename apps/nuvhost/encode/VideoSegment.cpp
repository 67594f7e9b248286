#include "encode/VideoSegment.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <pthread.h>

#include <csignal>
#include <system_error>

namespace nuvhost::encode {

VideoSegment::VideoSegment(AVCodecContext* encoder, Budget& budget)
    : encoder_(encoder), budget_(budget), packet_(av_packet_alloc()) {
  if (!packet_) {
    avcodec_free_context(&encoder_);
    throw std::system_error(std::make_error_code(std::errc::not_enough_memory));
  }
  // The thread blocks every signal, so that the run's signals reach the thread that handles
  // them.
  sigset_t all, saved;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &saved);
  try {
    thread_ = std::thread(&VideoSegment::Run, this);
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    av_packet_free(&packet_);
    avcodec_free_context(&encoder_);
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
  for (AVFrame* frame : frames_) {
    av_frame_free(&frame);
    budget_.release();
  }
  for (AVPacket* packet : packets_) av_packet_free(&packet);
  av_packet_free(&packet_);
  avcodec_free_context(&encoder_);
}

void VideoSegment::Add(AVFrame* frame) {
  budget_.acquire();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    frames_.push_back(frame);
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
    AVFrame* frame = frames_.front();
    frames_.pop_front();
    lock.unlock();
    // After a failure (kept in code_) the frames are only let go.
    if (code_ == 0) Encode(frame);
    av_frame_free(&frame);
    budget_.release();
    lock.lock();
  }
  lock.unlock();
  if (code_ == 0) Encode(nullptr);
  lock.lock();
  done_ = true;
  changed_.notify_all();
}

bool VideoSegment::Encode(AVFrame* frame) {
  int code = avcodec_send_frame(encoder_, frame);
  for (; code >= 0;) {
    code = avcodec_receive_packet(encoder_, packet_);
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
    if (code < 0) break;
    AVPacket* kept = av_packet_alloc();
    if (!kept) {
      code = AVERROR(ENOMEM);
      break;
    }
    av_packet_move_ref(kept, packet_);
    packets_.push_back(kept);
  }
  code_ = code;
  return false;
}

}  // namespace nuvhost::encode

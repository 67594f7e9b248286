#include "encode/FramePipeline.h"

#include <pthread.h>

#include <algorithm>
#include <csignal>
#include <exception>

namespace nuvhost::encode {

FramePipeline::FramePipeline(int workers, int depth, Work work, Deliver deliver)
    : work_(std::move(work)), deliver_(std::move(deliver)) {
  workers = std::max(workers, 1);
  slots_.resize(static_cast<std::size_t>(workers) * static_cast<std::size_t>(std::max(depth, 1)));
  // A thread starts with the signal mask of the one that makes it: every signal blocked while
  // the workers are made, so that a SIGINT interrupts the calling thread's waits as before.
  sigset_t all, saved;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &saved);
  threads_.reserve(static_cast<std::size_t>(workers));
  try {
    for (int w = 0; w < workers; ++w) threads_.emplace_back(&FramePipeline::Serve, this, w);
  } catch (...) {
    // No thread to be had: those started end, and the caller hears why.
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    Stop();
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

FramePipeline::~FramePipeline() {
  Stop();
}

void FramePipeline::Stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  queued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

void FramePipeline::Serve(int worker) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return stop_ || taken_ < submitted_; });
    if (stop_) return;
    Slot& slot =
        slots_[static_cast<std::size_t>(taken_ % static_cast<std::int64_t>(slots_.size()))];
    ++taken_;
    lock.unlock();
    // The slot is this worker's alone until it is marked done.
    try {
      work_(worker, slot.frame);
    } catch (const std::exception& error) {
      slot.frame.error = error.what();
    }
    lock.lock();
    slot.done = true;
    finished_.notify_all();
  }
}

bool FramePipeline::DeliverOldest(bool wait) {
  Slot& slot =
      slots_[static_cast<std::size_t>(delivered_ % static_cast<std::int64_t>(slots_.size()))];
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wait)
      finished_.wait(lock, [&slot] { return slot.done; });
    else if (!slot.done)
      return false;
  }
  // Done and not yet delivered, the slot is the calling thread's alone.
  if (!deliver_(slot.frame)) {
    failed_ = true;
    return false;
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  slot.done = false;
  ++delivered_;
  return true;
}

bool FramePipeline::Submit(std::span<const std::uint8_t> input, int tag) {
  if (failed_) return false;
  const auto capacity = static_cast<std::int64_t>(slots_.size());
  while (delivered_ < submitted_ && DeliverOldest(submitted_ - delivered_ == capacity)) {
  }
  if (failed_) return false;
  Frame& frame = slots_[static_cast<std::size_t>(submitted_ % capacity)].frame;
  frame.index = submitted_;
  frame.tag = tag;
  frame.input.assign(input.begin(), input.end());
  frame.output.clear();
  frame.error.clear();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++submitted_;
  }
  queued_.notify_one();
  return true;
}

bool FramePipeline::Drain() {
  while (!failed_ && delivered_ < submitted_) DeliverOldest(true);
  return !failed_;
}

}  // namespace nuvhost::encode

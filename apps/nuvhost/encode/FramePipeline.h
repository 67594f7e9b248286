#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace nuvhost::encode {

// Works on frames on worker threads while the calling thread makes the next ones, and hands the
// results back on the calling thread in the order the frames came. At most workers * depth
// frames are in flight: a frame that finds them all taken waits for the oldest, so memory stays
// a few frames per worker however long the run. The workers block every signal, so that the
// signals of the run reach the thread that handles them. Not for use by more than one thread.
class FramePipeline {
 public:
  struct Frame {
    std::int64_t index = 0;           // 0 for the first frame submitted
    int tag = 0;                      // the caller's, passed with the pixels
    std::vector<std::uint8_t> input;  // a copy of the pixels submitted
    std::vector<std::uint8_t> output;
    std::string error;  // the work's, when it failed
  };
  // Runs on worker `worker` (0 to workers - 1; one frame at a time for each), on frames in
  // any order.
  using Work = std::function<void(int worker, Frame& frame)>;
  // Runs on the calling thread, frame after frame in order; false stops the pipeline, which then
  // delivers nothing more.
  using Deliver = std::function<bool(Frame& frame)>;

  // Throws std::system_error when the threads cannot be made.
  FramePipeline(int workers, int depth, Work work, Deliver deliver);
  // Stops the workers once their frames are done; frames not delivered are dropped.
  ~FramePipeline();
  FramePipeline(const FramePipeline&) = delete;
  FramePipeline& operator=(const FramePipeline&) = delete;

  // Queues a copy of input; first delivers the frames already done, and, when every slot is
  // taken, waits for the oldest. False once a delivery has returned false.
  bool Submit(std::span<const std::uint8_t> input, int tag);
  // Waits for every frame and delivers them. False once a delivery has returned false.
  bool Drain();

  int Workers() const { return static_cast<int>(threads_.size()); }
  int Capacity() const { return static_cast<int>(slots_.size()); }
  // Frames delivered so far.
  std::int64_t Delivered() const { return delivered_; }

 private:
  struct Slot {
    Frame frame;
    bool done = false;
  };
  void Serve(int worker);
  // Ends the workers once their frames are done.
  void Stop();
  // Delivers the oldest frame once it is done; waits for it when wait.
  bool DeliverOldest(bool wait);

  Work work_;
  Deliver deliver_;
  std::vector<Slot> slots_;  // frame n is in slot n % size
  std::mutex mutex_;
  std::condition_variable queued_;    // for the workers: a frame came, or stop
  std::condition_variable finished_;  // for the caller: a frame is done
  std::int64_t submitted_ = 0;
  std::int64_t taken_ = 0;  // frames a worker has started
  std::int64_t delivered_ = 0;
  bool stop_ = false;
  bool failed_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace nuvhost::encode

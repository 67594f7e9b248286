#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>

#include "encode/FramePipeline.h"

namespace {

using nuvhost::encode::FramePipeline;

std::vector<std::uint8_t> Pixels(int frame) {
  return std::vector<std::uint8_t>(16, static_cast<std::uint8_t>(frame));
}

// Each frame's output: its first byte plus its tag.
void Code(FramePipeline::Frame& frame) {
  frame.output = {static_cast<std::uint8_t>(frame.input.at(0) + frame.tag)};
}

const struct {
  const char* name;
  int workers;
  int depth;
  int frames;
} orderCases[] = {
    {"OneWorker", 1, 1, 7},
    {"TwoWorkersDeep", 2, 3, 50},
    {"ManyWorkers", 8, 2, 100},
    {"FewerFramesThanSlots", 6, 2, 3},
};

class PipelineOrder : public testing::TestWithParam<int> {};

// However the workers finish, the frames come back in order, each with its own result, and no
// more of them are in flight than the slots hold.
TEST_P(PipelineOrder, DeliversEveryFrameInOrderWithinItsSlots) {
  const auto& c = orderCases[GetParam()];
  std::vector<std::int64_t> order;
  std::vector<int> results;
  int inFlight = 0, mostInFlight = 0;
  std::atomic<int> busy{0}, mostBusy{0};
  FramePipeline pipeline(
      c.workers, c.depth,
      [&](int worker, FramePipeline::Frame& frame) {
        EXPECT_GE(worker, 0);
        EXPECT_LT(worker, c.workers);
        const int now = ++busy;
        for (int seen = mostBusy; now > seen && !mostBusy.compare_exchange_weak(seen, now);) {
        }
        // Uneven work, so that later frames often finish first.
        volatile unsigned spin = 0;
        for (int i = 0; i < (frame.index % 3 == 0 ? 200000 : 1000); ++i) spin = spin + 1;
        Code(frame);
        --busy;
      },
      [&](FramePipeline::Frame& frame) {
        order.push_back(frame.index);
        results.push_back(frame.output.at(0));
        --inFlight;
        return true;
      });
  ASSERT_EQ(pipeline.Capacity(), c.workers * c.depth);
  for (int f = 0; f < c.frames; ++f) {
    ASSERT_TRUE(pipeline.Submit(Pixels(f), 100));
    mostInFlight = std::max(mostInFlight, ++inFlight);
  }
  ASSERT_TRUE(pipeline.Drain());
  ASSERT_EQ(order.size(), static_cast<std::size_t>(c.frames));
  for (int f = 0; f < c.frames; ++f) {
    EXPECT_EQ(order[static_cast<std::size_t>(f)], f);
    EXPECT_EQ(results[static_cast<std::size_t>(f)], (f + 100) % 256) << f;
  }
  EXPECT_LE(mostInFlight, c.workers * c.depth);
  EXPECT_LE(mostBusy.load(), c.workers);
  EXPECT_EQ(pipeline.Delivered(), c.frames);
}

INSTANTIATE_TEST_SUITE_P(Cases, PipelineOrder,
                         testing::Range(0, static_cast<int>(std::size(orderCases))),
                         [](const auto& info) { return std::string(orderCases[info.param].name); });

// Frame 0 is held until frame 1 is done: the second worker's frame finishes first and still
// waits for its turn.
TEST(FramePipeline, HoldsALaterFrameThatFinishesFirst) {
  std::mutex mutex;
  std::condition_variable changed;
  bool secondDone = false;
  std::vector<std::int64_t> order;
  FramePipeline pipeline(
      2, 1,
      [&](int, FramePipeline::Frame& frame) {
        std::unique_lock<std::mutex> lock(mutex);
        if (frame.index == 0) {
          changed.wait(lock, [&] { return secondDone; });
        } else if (frame.index == 1) {
          secondDone = true;
          changed.notify_all();
        }
        Code(frame);
      },
      [&](FramePipeline::Frame& frame) {
        order.push_back(frame.index);
        return true;
      });
  for (int f = 0; f < 4; ++f) ASSERT_TRUE(pipeline.Submit(Pixels(f), 0));
  ASSERT_TRUE(pipeline.Drain());
  EXPECT_EQ(order, (std::vector<std::int64_t>{0, 1, 2, 3}));
}

// A delivery that fails stops the pipeline: nothing after it is delivered, every later call
// says so, and the workers still end. The work's own error reaches the delivery.
TEST(FramePipeline, StopsAtTheFirstFailedDeliveryAndCarriesTheWorksError) {
  std::vector<std::int64_t> delivered;
  std::string errorOfThree;
  FramePipeline pipeline(
      3, 2,
      [](int, FramePipeline::Frame& frame) {
        if (frame.index == 3) frame.error = "cannot code it";
        Code(frame);
      },
      [&](FramePipeline::Frame& frame) {
        delivered.push_back(frame.index);
        if (!frame.error.empty()) {
          errorOfThree = frame.error;
          return false;
        }
        return true;
      });
  bool refused = false;
  for (int f = 0; f < 40 && !refused; ++f) refused = !pipeline.Submit(Pixels(f), 0);
  EXPECT_FALSE(pipeline.Drain());
  EXPECT_FALSE(pipeline.Submit(Pixels(0), 0));
  EXPECT_EQ(delivered, (std::vector<std::int64_t>{0, 1, 2, 3}));
  EXPECT_EQ(errorOfThree, "cannot code it");
}

// Dropped with frames queued (a run stopped by a signal), the pipeline ends its workers; they
// take no signal of the run.
TEST(FramePipeline, WorkersBlockSignalsAndEndWhenDroppedWithFramesQueued) {
  std::atomic<int> unblocked{0}, coded{0};
  int delivered = 0;
  {
    FramePipeline pipeline(
        4, 2,
        [&](int, FramePipeline::Frame& frame) {
          sigset_t mask;
          pthread_sigmask(SIG_BLOCK, nullptr, &mask);
          if (!sigismember(&mask, SIGINT) || !sigismember(&mask, SIGTERM)) ++unblocked;
          Code(frame);
          ++coded;
        },
        [&](FramePipeline::Frame&) {
          ++delivered;
          return true;
        });
    for (int f = 0; f < 20; ++f) ASSERT_TRUE(pipeline.Submit(Pixels(f), 0));
  }
  EXPECT_EQ(unblocked, 0);
  EXPECT_GE(coded, delivered);
  EXPECT_LT(delivered, 20);
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  EXPECT_FALSE(sigismember(&mask, SIGINT)) << "the calling thread's mask is restored";
}

}  // namespace

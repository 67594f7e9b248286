/*
 * Checks the main application's time-outs, idle work and time measurements, mostly on a clock that
 * moves when a test advances it. A typical test arms time-outs for named commands and lets time
 * pass; their shared call-back logs name, time and value in a list, which the test then compares.
 * A command may carry an action that runs inside the call-back, to arm or remove time-outs or post
 * idle work from there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostPlatform/testing/NUVTestPlatform.h"
#include "NUVApplication.h"
#include "NUVCommand.h"
#include "NUVTimes.h"

namespace {

struct Fired {
  std::string name;
  uint64_t at;
  int value;
};
// At namespace level because Record is a plain function and cannot capture; SetUp empties it for
// each test.
std::vector<Fired> fired;

class Named : public NUVCommand {
 public:
  explicit Named(std::string n) : name(std::move(n)) {}
  std::string name;
  std::function<void()> action;
};

void Record(NUVCommand* command, int value, void* data) {
  auto* named = static_cast<Named*>(command);
  // The tests pass the command as its own data, so this shows that both arguments come through.
  EXPECT_EQ(data, command);
  // Logged before the action runs, so the entry is there whatever the action does.
  fired.push_back({named->name, nuvtest::Now(), value});
  if (named->action) named->action();
}

NUVApplication* App() {
  return NUVApplication::MainApplication();
}

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nuvtest::ResetPlatform();
    fired.clear();
  }
};

TEST_F(ApplicationTest, AdvanceFiresDueTimeOutsInOrderAtTheirDueTimes) {
  Named a("a"), b("b"), c("c");
  App()->AddTimeOut(50, &a, &a, Record, nullptr);
  App()->AddTimeOut(20, &b, &b, Record, nullptr);
  App()->AddTimeOut(20, &c, &c, Record, nullptr);  // same due time: arming order
  // One ms short of 50: the two time-outs due at 20 fire with the clock at 20, then it goes on to
  // 49.
  nuvtest::Advance(49);
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired[0].name, "b");
  EXPECT_EQ(fired[1].name, "c");
  EXPECT_EQ(fired[0].at, 20u);
  EXPECT_EQ(nuvtest::Now(), 49u);
  nuvtest::Advance(1);
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_EQ(fired[2].at, 50u);
}

TEST_F(ApplicationTest, ArmingAgainReArmsTheOnePendingTimeOut) {
  Named a("a");
  const int value = 7;
  App()->AddTimeOut(34, &a, &a, Record, nullptr);
  nuvtest::Advance(20);
  // Same delay and same command, so this replaces the first time-out: due at 20 + 34 = 54 instead
  // of 34, with the new value.
  App()->AddTimeOut(34, &a, &a, Record, &value);
  EXPECT_EQ(NUVApplicationHost::PendingTimeOuts(), 1);
  nuvtest::Advance(100);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].at, 54u);
  EXPECT_EQ(fired[0].value, 7);
}

TEST_F(ApplicationTest, ChainArmedFromInsideItsCallBackTicksWithinOneAdvance) {
  Named a("a");
  a.action = [&] { App()->AddTimeOut(34, &a, &a, Record, nullptr); };
  App()->AddTimeOut(34, &a, &a, Record, nullptr);
  // Each call arms the next from its own due time, giving 34, 68, 102, 136 and 170; the last falls
  // exactly on the end of the advance and still fires.
  nuvtest::Advance(34 * 5);
  ASSERT_EQ(fired.size(), 5u);
  EXPECT_EQ(fired[4].at, 170u);
}

TEST_F(ApplicationTest, RemovedFromInsideAnotherCallBackNeverFires) {
  Named a("a"), b("b");
  // Runs at 10 while b is due at 34, so b is removed during an advance already under way.
  a.action = [&] { App()->RemoveTimeOut(34, &b); };
  App()->AddTimeOut(10, &a, &a, Record, nullptr);
  App()->AddTimeOut(34, &b, &b, Record, nullptr);
  nuvtest::Advance(100);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].name, "a");
}

TEST_F(ApplicationTest, DelayIsPartOfTheKey) {
  Named a("a");
  App()->AddTimeOut(10, &a, &a, Record, nullptr);
  App()->AddTimeOut(20, &a, &a, Record, nullptr);
  App()->RemoveTimeOut(20, &a);
  nuvtest::Advance(30);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].at, 10u);
}

TEST_F(ApplicationTest, DestroyedCommandTakesItsTimeOutsWithIt) {
  // Made with new, since Release has to destroy it in the middle of the test.
  auto* a = new Named("a");
  App()->AddTimeOut(34, a, a, Record, nullptr);
  a->Release();
  EXPECT_EQ(NUVApplicationHost::PendingTimeOuts(), 0);
  nuvtest::Advance(100);
  EXPECT_TRUE(fired.empty());
}

TEST_F(ApplicationTest, ApplicationCanBeMadeAbsent) {
  nuvtest::SetApplicationPresent(false);
  EXPECT_EQ(NUVApplication::MainApplication(), nullptr);
  nuvtest::SetApplicationPresent(true);
  EXPECT_NE(NUVApplication::MainApplication(), nullptr);
}

TEST_F(ApplicationTest, IdleWorkRunsAfterEachCallBack) {
  Named a("a");
  std::vector<std::string> order;
  a.action = [&] {
    // Posted before `call` is noted, yet expected after it: idle work waits until the call-back
    // has returned.
    NUVApplicationHost::PostIdle([&] { order.emplace_back("idle"); });
    order.emplace_back("call");
  };
  App()->AddTimeOut(5, &a, &a, Record, nullptr);
  nuvtest::Advance(5);
  EXPECT_EQ(order, (std::vector<std::string>{"call", "idle"}));
}

TEST_F(ApplicationTest, RunUntilStopsWhenDoneOrAtTheLimit) {
  Named a("a");
  a.action = [&] { App()->AddTimeOut(34, &a, &a, Record, nullptr); };
  App()->AddTimeOut(34, &a, &a, Record, nullptr);
  // The condition is met by the third call, so the clock stops at 3 * 34 = 102. The limit counts
  // from the present time: 50 more end at 152, and the time-out due at 136 does not cut that
  // short.
  EXPECT_TRUE(NUVApplicationHost::RunUntil([] { return fired.size() == 3; }, 1000));
  EXPECT_EQ(nuvtest::Now(), 102u);
  EXPECT_FALSE(NUVApplicationHost::RunUntil([] { return false; }, 50));
  EXPECT_EQ(nuvtest::Now(), 152u);
}

// The clock ends at the largest time a signed 64-bit count holds: time that would take it past
// that end is refused whole, firing nothing, and a limit past it stops there. It never goes back.
TEST_F(ApplicationTest, ClockStopsAtItsEndAndNeverGoesBack) {
  constexpr uint64_t end = NUVApplicationHost::kEnd;
  const struct {
    const char* name;
    uint64_t first;  // advanced first, to start from there
    // 5 + UINT64_MAX would wrap to 4 and 1 + UINT64_MAX to 0, so the sum alone would not show that
    // the end was passed.
    uint64_t ms;
    bool passes;
    uint64_t after;
  } cases[] = {
      {"UpToTheEnd", 0, end, true, end},
      {"AtTheEndNothingMore", end, 0, true, end},
      {"OnePastTheEnd", end, 1, false, end},
      {"PastTheEndAtOnce", 0, end + 1, false, 0},
      {"WouldWrapAround", 5, UINT64_MAX, false, 5},
      {"WouldWrapToZero", 1, UINT64_MAX, false, 1},
  };
  for (const auto& c : cases) {
    // The case before leaves the clock at its end, so each one needs a fresh platform.
    nuvtest::ResetPlatform();
    fired.clear();
    ASSERT_TRUE(NUVApplicationHost::Advance(c.first)) << c.name;
    Named a("a");
    // A delay of 0 is due at once, so even an advance of 0 fires it.
    App()->AddTimeOut(0, &a, &a, Record, nullptr);
    EXPECT_EQ(NUVApplicationHost::Advance(c.ms), c.passes) << c.name;
    EXPECT_EQ(nuvtest::Now(), c.after) << c.name;
    // A refused advance lets no time pass: the time-out due now waits for the next one.
    EXPECT_EQ(fired.size(), c.passes ? 1u : 0u) << c.name;
    // A refused advance leaves it armed, and RunUntil would then fire it.
    App()->RemoveTimeOut(0, &a);
    // A limit past the end stops at the end.
    EXPECT_FALSE(NUVApplicationHost::RunUntil([] { return false; }, UINT64_MAX)) << c.name;
    EXPECT_EQ(nuvtest::Now(), end) << c.name;
  }
}

TEST_F(ApplicationTest, MeasurementsCountMillisecondsAndWrapAround) {
  // -1 asks for a new measurement; passing a live handle restarts that one and keeps its number.
  const int h = NUVResetTimes(-1);
  ASSERT_NE(h, -1);
  unsigned first = 0, elapsed = 0;
  nuvtest::Advance(1234);
  ASSERT_EQ(NUVGetTimes(h, first, elapsed), 0);
  EXPECT_EQ(elapsed, 1234u);
  // Past 2^32 ms the count wraps like an unsigned 32-bit counter.
  nuvtest::Advance((uint64_t(1) << 32) - 1234 + 5);
  // 2^32 + 5 ms have passed since the start, of which 5 remain in 32 bits.
  ASSERT_EQ(NUVGetTimes(h, first, elapsed), 0);
  EXPECT_EQ(elapsed, 5u);
  EXPECT_EQ(NUVResetTimes(h), h);  // restart from now
  ASSERT_EQ(NUVGetTimes(h, first, elapsed), 0);
  EXPECT_EQ(elapsed, 0u);
  NUVReleaseTimes(h);
  EXPECT_NE(NUVGetTimes(h, first, elapsed), 0);
}

TEST_F(ApplicationTest, MeasurementReadsFailOnRequestAndForBadHandles) {
  const int h = NUVResetTimes(-1);
  // The 77 shows whether a failed read leaves elapsed alone.
  unsigned first = 0, elapsed = 77;
  EXPECT_NE(NUVGetTimes(-1, first, elapsed), 0);
  EXPECT_NE(NUVGetTimes(h + 1000, first, elapsed), 0);
  // An unknown handle is refused, not taken as a request for a new measurement; one made by
  // mistake would show in the live count at the end.
  EXPECT_EQ(NUVResetTimes(h + 1000), -1);
  nuvtest::SetTimesReadable(false);
  EXPECT_NE(NUVGetTimes(h, first, elapsed), 0);
  EXPECT_EQ(elapsed, 77u);
  nuvtest::SetTimesReadable(true);
  EXPECT_EQ(NUVGetTimes(h, first, elapsed), 0);
  NUVReleaseTimes(h);
  EXPECT_EQ(NUVApplicationHost::LiveMeasurements(), 0);
}

TEST_F(ApplicationTest, RealClockSleepsUntilTheNextTimeOut) {
  NUVApplicationHost::Reset(NUVApplicationHost::Clock::Real);
  Named a("a");
  App()->AddTimeOut(5, &a, &a, Record, nullptr);
  EXPECT_TRUE(NUVApplicationHost::RunUntil([] { return !fired.empty(); }, 5000));
  // A real sleep may last longer than asked, so the time has only a lower bound; the limit of 5000
  // ms keeps a missing time-out from blocking the run.
  EXPECT_GE(fired[0].at, 5u);
  // Puts the virtual clock back after the real one.
  nuvtest::ResetPlatform();
}

}  // namespace

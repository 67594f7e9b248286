// The playback clock of the turntable: starts, pauses, jumps, the ends of a run and the loop
// modes, on the virtual clock.
#include <cmath>
#include <limits>

#include "EngineFixture.h"
#include "HostPlatform/application/NUVApplicationHost.h"
#include "HostPlatform/viewer/NUVViewerAccess.h"
#include "NUV3DViewpoint.h"
#include "NUVCallbackManager.h"
#include "NUVVizViewer.h"

namespace engine {
namespace {

// Wrapped in a function so that raising the event and counting its subscribers use the same event
// name.
const char* EndEvent() {
  return NUVVizViewer::VIEWER_END_VIEWPOINT_ANIMATION();
}

class ClockTest : public EngineTest {
 protected:
  // Dispatches the event through the viewer's own callback manager, so the animator's handler runs
  // as if something other than its tick had ended an animation.
  void RaiseEndEvent() {
    Scene().Viewer()->GetCallbackManager()->DispatchCallbacks(EndEvent(), nullptr, nullptr);
  }
  // Subscriptions of the animator to the end event (the only subscriber in these tests).
  int EndSubscriptions() const { return ViewerSubscriptions(EndEvent()); }
};

// ---------------------------------------------------------------------------------------------
// The first start of an animator goes through its own end handler.

const struct FirstStartCase {
  // The backward rows show the end handler at work: a first start going backward meets the end at
  // once, so the loop mode decides what happens. Mode 1 stops, mode 2 turns from 10 s, and mode 3
  // turns the direction round to forward.
  const char* name;
  bool forward;
  int32_t loopMode;
  // All reports in order, joined by commas. In these tables state 2 goes with a stop, state 3 with
  // forward play and state 1 with backward play. The last one does not tell whether the clock
  // runs: a backward start in mode 1 ends with state 1 while the clock is already idle.
  const char* reports;
  bool running;
  float directionAfter;
  float timeAfter;
  // Three ticks of 34 ms make 102 ms, 1.02% of 10 s. Going forward, 0.34% and 0.68% are still
  // index 0, already reported, so index 1 is the only news. Going backward from 10 s the
  // percentages are 99.66, 99.32 and 98.98, hence index 99 once and then 98.
  const char* nextReports;  // over the three ticks that follow
} firstStartCases[] = {
    {"Forward", true, 1, "state 2, index 0, state 3", true, 1.f, 0.f, "index 1"},
    {"BackwardOnceStopsAtOnce", false, 1, "state 2, index 0, index 0, state 2, state 1", false,
     -1.f, 0.f, ""},
    {"BackwardLoopTurnsFromTheEnd", false, 2,
     "state 2, index 0, index 100, index 100, state 1, state 1", true, -1.f, 10.f,
     "index 99, index 98"},
    {"BackwardBackAndForthTurnsForward", false, 3, "state 2, index 0, state 3, state 3", true, 1.f,
     0.f, "index 1"},
};

class FirstStartTest : public ClockTest, public ::testing::WithParamInterface<FirstStartCase> {};

TEST_P(FirstStartTest, ReportsAndRun) {
  const FirstStartCase& c = GetParam();
  NUVRbaTurntableAnimator& a = NewAnimator();
  ASSERT_EQ(a.Bind(), S_OK);
  // Loop mode and direction have to be set before Start, because the first start already runs the
  // end handler, which reads both.
  a.loopMode = c.loopMode;
  a.SetDirection(c.forward);
  EXPECT_EQ(a.Start(), S_OK);
  EXPECT_EQ(Reports(), c.reports);
  EXPECT_EQ(a.direction, c.directionAfter);
  EXPECT_EQ(a.currentTime, c.timeAfter);
  EXPECT_NE(a.animatedViewpoint, nullptr);
  EXPECT_EQ(a.runDuration, 10.f);
  EXPECT_EQ(ClockRunning(a), c.running);
  // Running and idle are asked separately, so a clock left half stopped, in neither state, fails
  // too.
  EXPECT_EQ(ClockIdle(a), !c.running);
  EXPECT_EQ(EndSubscriptions(), c.running ? 1 : 0);

  ClearReports();
  AdvanceTicks(3);
  EXPECT_EQ(Reports(), c.nextReports);
  // A run that stopped inside Start must have no time-out left after these ticks, while a live one
  // keeps its chain going.
  EXPECT_EQ(TimeOutPending(a), c.running);
}

INSTANTIATE_TEST_SUITE_P(Clock, FirstStartTest, ::testing::ValuesIn(firstStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClockTest, FirstRunCountsFromTheHandlersMeasurement) {
  // Moves the virtual clock before the animator exists: if the run counted from anything earlier
  // than its own measurement, this second would show up in the time below.
  nuvtest::Advance(1000);
  NUVRbaTurntableAnimator& a = NewAnimator();
  ASSERT_EQ(a.Bind(), S_OK);
  a.Start();
  // The first start passes through the end handler, which begins the measurement the run uses. One
  // live measurement and one end event show that no second one is left behind.
  EXPECT_EQ(NUVApplicationHost::LiveMeasurements(), 1);
  EXPECT_EQ(a.endEventCount, 1);
  EXPECT_EQ(a.timeOffset, 0.f);
  // 74 ticks of 34 ms are 2.516 s, which is 25.16% of 10 s and is cut to 25.
  AdvanceTicks(74);
  EXPECT_EQ(a.currentTime, 2.516f);
  EXPECT_EQ(a.GetPercent(), 25);
}

TEST_F(ClockTest, FirstStartWithoutViewerDoesNothing) {
  // Not bound, so the animator has no viewer to subscribe to. The refusal must come before
  // anything is acquired: a callback id of 0 and a timer id of -1 mean that nothing is held.
  NUVRbaTurntableAnimator& a = NewAnimator();
  EXPECT_EQ(a.Start(), E_FAIL);
  EXPECT_EQ(Reports(), "");
  EXPECT_EQ(NUVApplicationHost::PendingTimeOuts(), 0);
  EXPECT_EQ(a.endAnimationCallbackId, 0);
  EXPECT_EQ(a.timerId, -1);
}

TEST_F(ClockTest, StartAfterTheViewerEndedIsRefused) {
  NUVRbaTurntableAnimator& a = Running();
  AdvanceTicks(20);
  Scene().DestroyViewer();
  // Cleared after the viewer is gone, so that whatever its end caused is left out and only the
  // refused start is judged.
  ClearReports();
  EXPECT_EQ(a.Start(), E_FAIL);
  EXPECT_EQ(Reports(), "");
  EXPECT_EQ(NUVApplicationHost::PendingTimeOuts(), 0);
  EXPECT_EQ(NUVApplicationHost::LiveMeasurements(), 0);
}

// ---------------------------------------------------------------------------------------------
// The ends of a run: a forward run from 0 and a backward run from 10 s each end at their 295th
// tick (10.03 s).

const struct LoopCase {
  const char* name;
  bool forward;
  // Mode 1 plays once, 2 loops and 3 goes back and forth. The rows with 7 and 0 cover values
  // outside these, for which the handler neither stops the run nor turns it.
  int32_t loopMode;
  const char* endReports;  // made by the tick that reaches the end
  bool running;
  float directionAfter;
  float timeAfter;
  // Not always the fraction of the time beside it: a forward run played once ends with time 0,
  // ready to play again, yet still shows 100 percent.
  int32_t percentAfter;
  const char* nextReports;  // over the three ticks that follow
  // The count starts over when the handler stops the run (0) or starts it again (1). With an
  // unknown mode the events add up: going backward there is one from the first start, one at the
  // 295th tick and one for each of the three later ticks, which all lie before the beginning, so
  // 5.
  int32_t endEventsAfterNext;
} loopCases[] = {
    {"ForwardOnce", true, 1, "index 100, index 100, state 2", false, 1.f, 0.f, 100, "", 0},
    {"ForwardLoop", true, 2, "index 100, index 0, state 3", true, 1.f, 0.f, 0, "index 1", 1},
    {"ForwardBackAndForth", true, 3, "index 100, index 100, index 100, state 1", true, -1.f, 10.f,
     100, "index 99, index 98", 1},
    {"ForwardUnknownModeRepeats", true, 7, "index 100", true, 1.f, 10.f, 100, "index 0, index 1",
     2},
    {"BackwardOnce", false, 1, "index 0, state 2", false, -1.f, 0.f, 0, "", 0},
    {"BackwardLoop", false, 2, "index 100, index 100, state 1", true, -1.f, 10.f, 100,
     "index 99, index 98", 1},
    {"BackwardBackAndForth", false, 3, "state 3", true, 1.f, 0.f, 0, "index 1", 1},
    {"BackwardUnknownModeStaysAtTheBeginning", false, 0, "", true, -1.f, 0.f, 0, "", 5},
};

class LoopTest : public ClockTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(LoopTest, AtTheEndOfARun) {
  const LoopCase& c = GetParam();
  NUVRbaTurntableAnimator& a = Running(c.forward);
  // Set only after the run has started, so the first start's pass through the end handler does not
  // act on the mode under test.
  a.loopMode = c.loopMode;
  // 294 ticks are 9.996 s, the last tick short of the 10 s run. The count of 1 below is the first
  // start's own event and shows that the end has not been raised yet.
  AdvanceTicks(294);
  ASSERT_EQ(a.endEventCount, 1);
  ClearReports();

  AdvanceTicks(1);
  EXPECT_EQ(Reports(), c.endReports);
  EXPECT_EQ(a.direction, c.directionAfter);
  EXPECT_EQ(a.currentTime, c.timeAfter);
  EXPECT_EQ(a.GetPercent(), c.percentAfter);
  // The handler dropped and made again, inside the tick's dispatch, what it needed: one
  // subscription, one time-out.
  EXPECT_EQ(EndSubscriptions(), c.running ? 1 : 0);
  // True even for a run that has just stopped: its time-out is still waiting and expires at the
  // next tick without being replaced. That is why the same question after three more ticks follows
  // the running flag.
  EXPECT_TRUE(TimeOutPending(a));
  EXPECT_EQ(ClockRunning(a), c.running);

  ClearReports();
  AdvanceTicks(3);
  EXPECT_EQ(Reports(), c.nextReports);
  EXPECT_EQ(TimeOutPending(a), c.running);
  EXPECT_EQ(a.endEventCount, c.endEventsAfterNext);
}

INSTANTIATE_TEST_SUITE_P(Clock, LoopTest, ::testing::ValuesIn(loopCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Looks after every tick instead of at the end only, because a leaked or lost subscription,
// time-out or measurement at one turn could be hidden by the next. The asserts name the first tick
// that goes wrong.
TEST_F(ClockTest, BackAndForthKeepsOneSubscriptionAndOneTimeOut) {
  NUVRbaTurntableAnimator& a = Running();
  a.loopMode = 3;
  std::vector<float> directions;
  for (int tick = 0; tick < 295 * 4; ++tick) {
    AdvanceTicks(1);
    ASSERT_EQ(EndSubscriptions(), 1) << "tick " << tick;
    ASSERT_EQ(NUVApplicationHost::PendingTimeOuts(), 1) << "tick " << tick;
    ASSERT_EQ(NUVApplicationHost::LiveMeasurements(), 1) << "tick " << tick;
    // Keeps a direction only when it differs from the last one, so the list holds one entry for
    // each leg.
    if (directions.empty() || directions.back() != a.direction) directions.push_back(a.direction);
  }
  // Each leg takes 295 ticks; the last one ends on the last tick.
  EXPECT_EQ(directions, (std::vector<float>{1.f, -1.f, 1.f, -1.f, 1.f}));
}

TEST_F(ClockTest, ALoopModeChangedDuringARunActsAtTheNextEnd) {
  NUVRbaTurntableAnimator& a = Running();
  AdvanceTicks(100);
  a.loopMode = 2;
  // Together with the 100 ticks above this makes 295, the tick that reaches the end, so mode 2 has
  // just taken the run back to 0.
  AdvanceTicks(195);
  EXPECT_TRUE(ClockRunning(a));
  EXPECT_EQ(a.currentTime, 0.f);
  a.loopMode = 1;
  AdvanceTicks(296);  // the end, then the left-over time-out
  EXPECT_TRUE(ClockIdle(a));
  EXPECT_EQ(a.GetPercent(), 100);
}

// Each loop starts a new measurement, so the same tick of two loops gives the same camera, bit
// for bit: nothing is carried from one pose to the next.
TEST_F(ClockTest, LoopsRepeatTheSamePoses) {
  NUVRbaTurntableAnimator& a = NewAnimator();
  ASSERT_EQ(a.Bind(), S_OK);
  // A run of 1 s ends at its 30th tick: 29 ticks are 0.986 s and 30 are 1.02 s. Whole multiples of
  // 30 ticks therefore land on the same tick of a later loop.
  a.SetDuration(1.f);
  a.loopMode = 2;
  a.Start();
  AdvanceTicks(10);
  const nuvtest::Camera first = Scene().GetCamera();
  const float firstTime = a.currentTime;
  AdvanceTicks(30 * 49);  // 49 loops of 30 ticks later
  const nuvtest::Camera later = Scene().GetCamera();
  EXPECT_EQ(a.currentTime, firstTime);
  EXPECT_EQ(later.origin.x, first.origin.x);
  EXPECT_EQ(later.origin.y, first.origin.y);
  EXPECT_EQ(later.origin.z, first.origin.z);
  EXPECT_EQ(later.sight.x, first.sight.x);
  EXPECT_EQ(later.up.z, first.up.z);
}

// ---------------------------------------------------------------------------------------------
// Operations in the two states of the clock. The turn is 90 degrees, so the end pose looks from
// (10, 0, 0).

enum class From { RunningForwardAt25, RunningBackwardAt74, PausedAt25 };

// One operation applied to a prepared animator, with everything that can be observed afterwards.
// The time is compared exactly, the camera within a tolerance.
const struct TransitionCase {
  const char* name;
  From from;
  // A plain function pointer, which the lambdas in the table convert to because they capture
  // nothing.
  void (*act)(NUVRbaTurntableAnimator&);
  const char* reports;
  bool running;
  float direction;
  float time;
  int32_t percent;
  // When false, the two camera coordinates are not read, and the camera must instead be where it
  // was before the operation.
  bool checkCamera;
  float cameraX, cameraY;
} transitionCases[] = {
    {"Pause", From::RunningForwardAt25, [](NUVRbaTurntableAnimator& a) { a.Pause(); }, "state 2",
     false, 1.f, 2.516f, 25, false, 0.f, 0.f},
    {"GoToBegin", From::RunningForwardAt25, [](NUVRbaTurntableAnimator& a) { a.GoToBegin(); },
     "index 0, state 2", false, 1.f, 0.f, 0, true, 0.f, -10.f},
    {"GoToEnd", From::RunningForwardAt25, [](NUVRbaTurntableAnimator& a) { a.GoToEnd(false); },
     "index 100, index 100, state 2", false, 1.f, 0.f, 100, true, 10.f, 0.f},
    {"GoToEndSilent", From::RunningForwardAt25, [](NUVRbaTurntableAnimator& a) { a.GoToEnd(true); },
     "index 100, index 100", false, 1.f, 0.f, 100, true, 10.f, 0.f},
    {"SetDirectionOnly", From::RunningForwardAt25,
     [](NUVRbaTurntableAnimator& a) { a.SetDirection(false); }, "", true, -1.f, 2.516f, 25, false,
     0.f, 0.f},
    {"SetDurationKeepsTheFraction", From::RunningForwardAt25,
     [](NUVRbaTurntableAnimator& a) { a.SetDuration(20.f); }, "", true, 1.f, 5.032f, 25, false, 0.f,
     0.f},
    {"SeekBeyondTheEnd", From::PausedAt25, [](NUVRbaTurntableAnimator& a) { a.SeekPercent(150); },
     "index 100", false, 1.f, 10.f, 100, true, 10.f, 0.f},
    {"SeekBeforeTheBeginning", From::PausedAt25,
     [](NUVRbaTurntableAnimator& a) { a.SeekPercent(-5); }, "index 0", false, 1.f, 0.f, 0, true,
     0.f, -10.f},
    {"ConfigureDuringABackwardLoop", From::RunningBackwardAt74,
     [](NUVRbaTurntableAnimator& a) { a.Configure(90.f, 10.f, true, 1); },
     "index 0, state 2, state 3", true, 1.f, 0.f, 0, true, 0.f, -10.f},
    {"StartAgainWhileRunning", From::RunningForwardAt25,
     [](NUVRbaTurntableAnimator& a) { a.Start(); }, "index 25, state 3", true, 1.f, 2.516f, 25,
     false, 0.f, 0.f},
    {"PlayBackwardDuringAForwardRun", From::RunningForwardAt25,
     [](NUVRbaTurntableAnimator& a) {
       // Turning the direction reports nothing and leaves the time alone, as the SetDirectionOnly
       // row shows. It takes the Start after it to report the index and state 1 and to go on
       // backward from 2.516 s.
       a.SetDirection(false);
       a.Start();
     },
     "index 25, state 1", true, -1.f, 2.516f, 25, false, 0.f, 0.f},
    {"ResumeAfterPause", From::PausedAt25, [](NUVRbaTurntableAnimator& a) { a.Start(); },
     "index 25, state 3", true, 1.f, 2.516f, 25, false, 0.f, 0.f},
    {"ForwardAfterGoToEndPlaysAgain", From::RunningForwardAt25,
     [](NUVRbaTurntableAnimator& a) {
       // Going to the end of a forward run leaves the time at 0 and the camera at the end pose, so
       // the Start that follows plays from the beginning and brings the camera back to (0, -10).
       a.GoToEnd(false);
       a.Start();
     },
     "index 100, index 100, state 2, state 3", true, 1.f, 0.f, 0, true, 0.f, -10.f},
    {"BackwardAfterGoToEndStartsAtTheEnd", From::RunningForwardAt25,
     [](NUVRbaTurntableAnimator& a) {
       // The same jump as in the row above, but the direction is turned before Start. A backward
       // start after it sets out from 10 s, not from the time of 0 that the jump left.
       a.GoToEnd(false);
       a.SetDirection(false);
       a.Start();
     },
     "index 100, index 100, state 2, index 100, state 1", true, -1.f, 10.f, 100, true, 10.f, 0.f},
};

class TransitionTest : public ClockTest, public ::testing::WithParamInterface<TransitionCase> {};

TEST_P(TransitionTest, ReportsStateAndCamera) {
  const TransitionCase& c = GetParam();
  NUVRbaTurntableAnimator& a = Running(c.from != From::RunningBackwardAt74);
  // Replaces the full turn, whose end pose would be the start pose again. With 90 degrees, (0,
  // -10) turns to (10, 0), so the camera tells the two ends apart.
  a.signedAngle = 90.f;
  a.loopMode = c.from == From::RunningBackwardAt74 ? 2 : 1;
  // Forward this gives 2.516 s and 25 percent. Backward it gives 10 - 2.516 = 7.484 s and 74
  // percent, which is where the names of the starting states come from.
  AdvanceTicks(74);
  // Comes before the reports are cleared, so the pause's own state 2 is not taken for a report of
  // the operation.
  if (c.from == From::PausedAt25) a.Pause();
  ClearReports();
  const nuvtest::Camera before = Scene().GetCamera();

  c.act(a);
  EXPECT_EQ(Reports(), c.reports);
  EXPECT_EQ(ClockRunning(a), c.running);
  EXPECT_EQ(ClockIdle(a), !c.running);
  EXPECT_EQ(a.direction, c.direction);
  EXPECT_EQ(a.currentTime, c.time);
  EXPECT_EQ(a.GetPercent(), c.percent);
  const nuvtest::Camera after = Scene().GetCamera();
  if (c.checkCamera) {
    EXPECT_NEAR(after.origin.x, c.cameraX, 1e-5);
    EXPECT_NEAR(after.origin.y, c.cameraY, 1e-5);
  } else {
    // The camera stays where the run had put it (a restart sets it back to the same time).
    EXPECT_NEAR(after.origin.x, before.origin.x, 1e-6);
    EXPECT_NEAR(after.origin.y, before.origin.y, 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(Clock, TransitionTest, ::testing::ValuesIn(transitionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClockTest, SetDurationDuringARunGoesOnAtTheNewRate) {
  NUVRbaTurntableAnimator& a = Running();
  AdvanceTicks(74);  // 2.516 s of 10
  // Keeping the fraction turns 2.516 s of 10 into 5.032 s of 20. The measurement goes on with its
  // 2.516 s already elapsed, so the offset has to supply the rest: 5.032 - 2.516 = 2.516.
  a.SetDuration(20.f);
  EXPECT_EQ(a.runDuration, 20.f);
  EXPECT_EQ(a.duration, 20.f);
  EXPECT_NEAR(a.timeOffset, 2.516f, 1e-6);
  AdvanceTicks(74);  // 2.516 s more of the same run, at half the speed
  // Elapsed 5.032 s plus the offset of 2.516 s. That is 37.74% of 20 s, cut to 37.
  EXPECT_NEAR(a.currentTime, 7.548f, 1e-5);
  EXPECT_EQ(a.GetPercent(), 37);
}

// Single precision, multiplication first: 0.034 s of a 3 s run become 0.034 * 5 / 3 s of 5 s.
TEST_F(ClockTest, SetDurationArithmetic) {
  // Neither bound nor started: the fields are set by hand, so only the arithmetic is under test.
  NUVRbaTurntableAnimator& a = NewAnimator();
  a.duration = 3.f;
  a.currentTime = 0.034f;
  a.SetDuration(5.f);
  EXPECT_EQ(a.currentTime, 0x1.d036ap-5f);
  // The new time less the old one, about 0.0567 - 0.034 = 0.0227. The hexadecimal literals fix the
  // last bit, so a change in the order of the operations or a step in double precision can fail
  // here.
  EXPECT_EQ(a.timeOffset, 0x1.735ee8p-6f);
  EXPECT_EQ(a.runDuration, 5.f);
}

// Durations by which a time cannot be divided or scaled. Negative zero is not less than zero and
// NaN compares false with everything, so a check for negative values alone would let both through.
const struct BadDurationCase {
  const char* name;
  float seconds;
} badDurationCases[] = {
    {"Zero", 0.f},
    {"NegativeZero", -0.f},
    {"Negative", -2.f},
    {"NaN", std::numeric_limits<float>::quiet_NaN()},
    {"Infinite", std::numeric_limits<float>::infinity()},
    {"NegativeInfinite", -std::numeric_limits<float>::infinity()},
};

class BadDurationTest : public ClockTest, public ::testing::WithParamInterface<BadDurationCase> {};

TEST_P(BadDurationTest, IsIgnored) {
  NUVRbaTurntableAnimator& a = Running();
  AdvanceTicks(74);
  // Both are kept because a refused duration must not rescale the time or move the offset either,
  // which would make the camera jump at the next tick.
  const float time = a.currentTime, offset = a.timeOffset;
  a.SetDuration(GetParam().seconds);
  EXPECT_EQ(a.duration, 10.f);
  EXPECT_EQ(a.runDuration, 10.f);
  EXPECT_EQ(a.currentTime, time);
  EXPECT_EQ(a.timeOffset, offset);
  // The run must go on as before: 75 ticks are 2.55 s, still 25 percent of the old 10 s.
  AdvanceTicks(1);
  EXPECT_EQ(a.GetPercent(), 25);
  EXPECT_TRUE(std::isfinite(Scene().GetCamera().origin.x));
}

INSTANTIATE_TEST_SUITE_P(Clock, BadDurationTest, ::testing::ValuesIn(badDurationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The time of a tick: elapsed milliseconds as a float, times the direction, divided by 1000,
// plus the offset, each step in single precision.
TEST_F(ClockTest, TickTimeArithmetic) {
  NUVRbaTurntableAnimator& a = Running();
  a.Pause();
  // Sought while paused, so that the next start takes exactly 2.5 s as its offset. The 544 ms that
  // follow make 3.044 s, written below as the exact float.
  a.SeekPercent(25);
  ASSERT_EQ(a.currentTime, 2.5f);
  a.Start();
  AdvanceTicks(16);  // 544 ms
  EXPECT_EQ(a.currentTime, 0x1.85a1ccp+1f);
}

TEST_F(ClockTest, ConfigureTakesThePanelsValuesAndRestartsForward) {
  NUVRbaTurntableAnimator& a = Running(false);
  AdvanceTicks(20);
  ClearReports();
  // The third argument gives the sign of the angle, so 45 with false becomes -45. The backward run
  // is turned forward again, and the reports are those of going to the beginning and then
  // starting.
  a.Configure(45.f, 4.f, false, 1);
  EXPECT_EQ(a.signedAngle, -45.f);
  EXPECT_EQ(a.ambienceLinked, 1);
  EXPECT_EQ(a.duration, 4.f);
  EXPECT_EQ(a.runDuration, 4.f);
  EXPECT_EQ(a.direction, 1.f);
  EXPECT_EQ(Reports(), "index 0, state 2, state 3");
  EXPECT_TRUE(ClockRunning(a));
  AdvanceTicks(30);  // a 4 s run is a quarter of the way at 1.02 s
  EXPECT_EQ(a.GetPercent(), 25);
}

TEST_F(ClockTest, ConfigureKeepsTheAngleWhenItIsNotANumber) {
  NUVRbaTurntableAnimator& a = Running();
  AdvanceTicks(20);
  ClearReports();
  // Only the angle is refused. The duration and the ambience flag of the same call are taken, and
  // the run restarts.
  a.Configure(std::numeric_limits<float>::quiet_NaN(), 5.f, true, 1);
  EXPECT_EQ(a.signedAngle, 360.f);
  EXPECT_EQ(a.duration, 5.f);
  EXPECT_EQ(a.ambienceLinked, 1);
  EXPECT_EQ(Reports(), "index 0, state 2, state 3");
  // The sense is ignored along with an angle that is not finite: the stored 360 does not become
  // -360.
  a.Configure(-std::numeric_limits<float>::infinity(), 5.f, false, 0);
  EXPECT_EQ(a.signedAngle, 360.f);
  AdvanceTicks(20);
  EXPECT_TRUE(std::isfinite(Scene().GetCamera().origin.x));
}

// ---------------------------------------------------------------------------------------------
// A start pose belongs to its binding: between Bind and the first capture the camera is left
// alone.

TEST_F(ClockTest, BeforeTheFirstCaptureGoToEndAndSeekLeaveTheCamera) {
  NUVRbaTurntableAnimator& a = NewAnimator();
  ASSERT_EQ(a.Bind(), S_OK);
  // Counted before the operations, since an unchanged camera could still have been redrawn.
  const int redraws = Scene().Redraws();
  EXPECT_EQ(a.GoToEnd(false), S_OK);
  // A single index 100, where a jump with a captured pose reports it twice. The percentage is set
  // although no camera moved, and the seek below changes neither it nor the time.
  EXPECT_EQ(Reports(), "index 100, state 2");
  EXPECT_EQ(a.currentTime, 0.f);
  EXPECT_EQ(a.GetPercent(), 100);
  a.SeekPercent(50);
  EXPECT_EQ(a.currentTime, 0.f);
  EXPECT_EQ(a.GetPercent(), 100);
  EXPECT_EQ(Scene().Redraws(), redraws);
  EXPECT_EQ(Scene().GetCamera().origin.y, -10.f);
  EXPECT_EQ(Scene().GetCamera().origin.x, 0.f);
}

TEST_F(ClockTest, AStalePoseDoesNotTurnAfterANewBind) {
  NUVRbaTurntableAnimator& a = Running();
  AdvanceTicks(74);
  a.Pause();
  // Ends the first binding while the animator still carries the pose captured for it. The camera
  // is then moved, so any use of the old pose would show in its position.
  a.Stop();
  const nuvtest::Camera moved{NUVMathPointf(0.f, 0.f, 20.f), NUVMathDirectionf(0.f, 0.f, -1.f),
                              NUVMathDirectionf(0.f, 1.f, 0.f), 20.f};
  Scene().SetCamera(moved);
  ASSERT_EQ(a.Bind(), S_OK);
  ClearReports();
  a.GoToEnd(false);
  a.SeekPercent(30);
  EXPECT_EQ(Reports(), "index 100, state 2");
  EXPECT_EQ(Scene().GetCamera().origin.z, 20.f);
  EXPECT_EQ(Scene().GetCamera().origin.y, 0.f);

  // The next start captures the pose of this binding and turns it about +Y.
  a.Start();
  AdvanceTicks(74);
  const nuvtest::Camera now = Scene().GetCamera();
  // The moved camera is 20 from the axis, and a turn about +Y keeps x² + z² at 400 while y stays
  // 0.
  EXPECT_NEAR(now.origin.x * now.origin.x + now.origin.z * now.origin.z, 400., 1e-3);
  EXPECT_NEAR(now.origin.y, 0.f, 1e-5);
  EXPECT_EQ(a.GetPercent(), 25);
}

TEST_F(ClockTest, BackwardStartRightAfterBindMeetsTheBeginningAtItsFirstTick) {
  NUVRbaTurntableAnimator& a = Running();
  AdvanceTicks(50);
  a.Pause();
  // The animator has already had its first start, so the next one does not go through the end
  // handler, and binding again has put the time back to 0.
  ASSERT_EQ(a.Bind(), S_OK);
  ClearReports();
  a.SetDirection(false);
  EXPECT_EQ(a.Start(), S_OK);
  EXPECT_EQ(Reports(), "state 1");
  EXPECT_EQ(a.currentTime, 0.f);
  // The first tick reads 0 - 0.034 s, before the beginning, so the run stops there. The time-out
  // left over takes one more tick to go.
  AdvanceTicks(1);
  EXPECT_EQ(Reports(), "state 1, index 0, state 2");
  AdvanceTicks(1);
  EXPECT_TRUE(ClockIdle(a));
}

// ---------------------------------------------------------------------------------------------
// End events from elsewhere and ticks on the far side of the run.

TEST_F(ClockTest, AnEndEventFromElsewhereRestartsAForwardRun) {
  NUVRbaTurntableAnimator& a = Running();
  AdvanceTicks(74);
  ClearReports();
  // The handler cannot tell whose event it is. It drops the offset and measures anew but reports
  // nothing, so the jump from 25 percent to 0 is seen only at the next tick.
  RaiseEndEvent();
  EXPECT_EQ(a.endEventCount, 2);
  EXPECT_EQ(a.timeOffset, 0.f);
  EXPECT_EQ(Reports(), "");
  AdvanceTicks(1);
  EXPECT_EQ(a.currentTime, 0.034f);
  EXPECT_EQ(Reports(), "index 0");
  EXPECT_TRUE(ClockRunning(a));
}

TEST_F(ClockTest, AnEndEventFromElsewhereEndsABackwardRun) {
  NUVRbaTurntableAnimator& a = Running(false);
  AdvanceTicks(74);
  ClearReports();
  // Without its offset of 10 s a backward run stands at 0, so the next tick is already before the
  // beginning and ends the run.
  RaiseEndEvent();
  AdvanceTicks(1);
  EXPECT_EQ(Reports(), "index 0, index 0, state 2");
  AdvanceTicks(1);
  EXPECT_TRUE(ClockIdle(a));
}

TEST_F(ClockTest, ATickReadingZeroMillisecondsRaisesTheEndAndTheRunGoesOn) {
  NUVRbaTurntableAnimator& a = Running();
  // Called by hand before the virtual clock has moved. A reading of 0 ms raises the end event,
  // here the second after the first start's, and the run then counts from 0: three ticks still
  // give 1 percent.
  NUVRbaTurntableAnimator::OnTick(&a, 0, &a);
  EXPECT_EQ(a.endEventCount, 2);
  EXPECT_TRUE(ClockRunning(a));
  AdvanceTicks(3);
  EXPECT_EQ(Reports(), "index 1");
}

TEST_F(ClockTest, ATickReadingZeroMillisecondsGoingBackwardReachesTheBeginningNext) {
  NUVRbaTurntableAnimator& a = Running(false);
  NUVRbaTurntableAnimator::OnTick(&a, 0, &a);
  EXPECT_EQ(a.endEventCount, 2);
  // The event has taken away the 10 s from which the backward run counted down.
  EXPECT_EQ(a.timeOffset, 0.f);
  ClearReports();
  AdvanceTicks(1);
  EXPECT_EQ(Reports(), "index 0, index 0, state 2");
  AdvanceTicks(1);
  EXPECT_TRUE(ClockIdle(a));
}

TEST_F(ClockTest, ATickOfAnUnboundOrNullAnimatorEndsTheChain) {
  // Neither a null client nor an unbound animator may place another time-out, otherwise the chain
  // would go on with nothing to play.
  NUVRbaTurntableAnimator::OnTick(nullptr, 0, nullptr);
  NUVRbaTurntableAnimator& a = NewAnimator();
  NUVRbaTurntableAnimator::OnTick(&a, 0, &a);
  EXPECT_EQ(NUVApplicationHost::PendingTimeOuts(), 0);
  // The end handler, called directly, must not start a timer or count an event when there is no
  // binding.
  a.OnViewpointAnimationEnd(EndEvent(), nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(a.timerId, -1);
  EXPECT_EQ(a.endEventCount, 0);
}

// ---------------------------------------------------------------------------------------------
// What the host does not offer.

TEST_F(ClockTest, WithoutPlayerEveryOperationFailsAndStillActs) {
  NUVRbaTurntableAnimator& a = NewAnimator();
  ASSERT_EQ(a.Bind(), S_OK);
  // The player is taken away after Bind. From here the returned status tells about the player and
  // not about the clock, which starts, stops and jumps all the same.
  Scene().SetPlayerMode(nuvtest::TestScene::PlayerMode::None);
  EXPECT_EQ(a.Start(), E_FAIL);
  EXPECT_TRUE(ClockRunning(a));
  AdvanceTicks(74);
  EXPECT_EQ(a.GetPercent(), 25);
  EXPECT_EQ(a.Pause(), E_FAIL);
  EXPECT_TRUE(ClockIdle(a));
  EXPECT_EQ(a.Start(), E_FAIL);
  EXPECT_TRUE(ClockRunning(a));
  EXPECT_EQ(a.GoToEnd(false), E_FAIL);
  EXPECT_EQ(a.GetPercent(), 100);
  EXPECT_EQ(a.GoToBegin(), E_FAIL);
  EXPECT_EQ(a.GetPercent(), 0);
  EXPECT_TRUE(ClockIdle(a));
  // Reports go through the player, so none was made in the whole test, though the percentages
  // changed.
  EXPECT_EQ(Reports(), "");
}

TEST_F(ClockTest, AFailingPlayerStopsTheReportsThatDependOnIt) {
  NUVRbaTurntableAnimator& a = NewAnimator();
  ASSERT_EQ(a.Bind(), S_OK);
  Scene().SetPlayerMode(nuvtest::TestScene::PlayerMode::Failing);
  EXPECT_EQ(a.Start(), E_FAIL);
  // Index 0, which a first forward start reports between these two, is missing.
  EXPECT_EQ(Reports(), "state 2, state 3");
  AdvanceTicks(74);
  ClearReports();
  EXPECT_EQ(a.GoToEnd(false), E_FAIL);
  // The state 2 that normally closes a jump is left out once the player has failed, and the same
  // holds for going to the beginning.
  EXPECT_EQ(Reports(), "index 100, index 100");
  ClearReports();
  EXPECT_EQ(a.GoToBegin(), E_FAIL);
  EXPECT_EQ(Reports(), "index 0");
}

TEST_F(ClockTest, WithoutApplicationARunNeverTicks) {
  nuvtest::SetApplicationPresent(false);
  NUVRbaTurntableAnimator& a = NewAnimator();
  ASSERT_EQ(a.Bind(), S_OK);
  // The start succeeds and reports as usual, but there is nothing to place its time-out with.
  EXPECT_EQ(a.Start(), S_OK);
  EXPECT_EQ(Reports(), "state 2, index 0, state 3");
  // Bringing the application back does not make up for the time-out that was not placed, so even 5
  // s later the time and the camera have not moved.
  nuvtest::SetApplicationPresent(true);
  EXPECT_EQ(NUVApplicationHost::PendingTimeOuts(), 0);
  nuvtest::Advance(5000);
  EXPECT_EQ(a.currentTime, 0.f);
  EXPECT_EQ(Scene().GetCamera().origin.y, -10.f);
}

TEST_F(ClockTest, AnUnreadableMeasurementEndsTheChainWithoutReport) {
  NUVRbaTurntableAnimator& a = Running();
  AdvanceTicks(74);
  nuvtest::SetTimesReadable(false);
  ClearReports();
  // The tick cannot read its elapsed time, so it places no further time-out and keeps the last
  // good time instead of guessing one.
  AdvanceTicks(1);
  EXPECT_FALSE(TimeOutPending(a));
  EXPECT_EQ(a.currentTime, 2.516f);
  nuvtest::SetTimesReadable(true);
  // Readable times alone do not revive the run, because no time-out is left to read them.
  AdvanceTicks(10);
  EXPECT_EQ(Reports(), "");
  // The next start resumes from where the chain ended.
  a.Start();
  EXPECT_EQ(Reports(), "index 25, state 3");
  EXPECT_TRUE(ClockRunning(a));
}

}  // namespace
}  // namespace engine

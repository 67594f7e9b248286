// Settings, lifetime and detaching of the turntable animator.
#include <cmath>
#include <cstdlib>
#include <limits>

#include "EngineFixture.h"
#include "HostPlatform/application/NUVApplicationHost.h"
#include "HostPlatform/settings/NUVSettingStore.h"
#include "NUVCallbackManager.h"
#include "NUVSettingRepository.h"
#include "NUVVizViewer.h"
#include "Processes.h"

namespace engine {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class LifetimeTest : public EngineTest {};

// The state of an animator that read no settings and is bound to no viewer. A timerId of -1 stands
// for no time-out.
void ExpectDefaults(const NUVRbaTurntableAnimator& a) {
  EXPECT_EQ(a.signedAngle, 360.0f);
  EXPECT_EQ(a.duration, 10.0f);
  EXPECT_EQ(a.ambienceLinked, 0);
  EXPECT_EQ(a.direction, 1.0f);
  EXPECT_EQ(a.loopMode, 1);
  EXPECT_EQ(a.timerId, -1);
  EXPECT_EQ(a.GetPercent(), 0);
  EXPECT_EQ(a.viewer, nullptr);
  EXPECT_EQ(a.savedViewpoint, nullptr);
}

TEST_F(LifetimeTest, WithoutRepositoryTheDefaultsHold) {
  // A repository still held in memory would be handed out without allocating, and the planned
  // failure would then hit some other allocation.
  nuvtest::ForgetRepositories();
  // The animator lives on the stack, so the one failing allocation is the repository's.
  nuvtest::FailNextAllocations(1);
  NUVRbaTurntableAnimator animator;
  ExpectDefaults(animator);
}

TEST_F(LifetimeTest, AbsentKeysLeaveTheDefaults) {
  // Unlike the test above, a repository exists here and can be read; it just holds none of the
  // animator's keys.
  StoreFloat("SomethingElse", 3.0f);
  SaveStoredAndForget();
  ExpectDefaults(NewAnimator());
}

// Stored angle, clockwise value, duration and rotation mode, as read by a new animator.
const struct LoadCase {
  const char* name;
  float angle;
  int clockwise;
  float duration;
  int ambience;
  // An unusable angle is replaced before the sign is applied: infinity with clockwise 1 first
  // becomes 360 and then -360. Only the value 1 negates; 0, 2 and -1 leave the angle alone.
  float expectedAngle;
  float expectedDuration;
} loadCases[] = {
    {"ClockwiseOneNegates", 90.f, 1, 20.f, 1, -90.f, 20.f},
    {"ClockwiseTwoKeeps", 90.f, 2, 20.f, 0, 90.f, 20.f},
    {"ClockwiseZeroKeeps", 90.f, 0, 20.f, 0, 90.f, 20.f},
    {"ClockwiseMinusOneKeeps", 90.f, -1, 1.5f, 0, 90.f, 1.5f},
    {"NaNAngleIsFullTurn", kNaN, 0, 20.f, 0, 360.f, 20.f},
    {"InfiniteAngleIsFullTurnThenNegated", kInf, 1, 20.f, 0, -360.f, 20.f},
    {"NaNDurationIsTenSeconds", 90.f, 0, kNaN, 0, 90.f, 10.f},
    {"InfiniteDurationIsTenSeconds", 90.f, 0, kInf, 0, 90.f, 10.f},
    {"ZeroDurationIsTenSeconds", 90.f, 0, 0.f, 0, 90.f, 10.f},
    {"NegativeDurationIsTenSeconds", 90.f, 1, -5.f, 2, -90.f, 10.f},
};

class LoadTest : public EngineTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadTest, ReadsWhatAnotherProcessStored) {
  const LoadCase& c = GetParam();
  StoreFloat("TurntableAngleValue", c.angle);
  StoreInt("TurntableClockwiseValue", c.clockwise);
  StoreFloat("TurntableDurationValue", c.duration);
  StoreInt("TurntableAmbienceLinked", c.ambience);
  SaveStoredAndForget();
  // Taken after the save, so a difference found at the end comes from the animator's reading.
  const auto filesBefore = SettingsFiles();

  const NUVRbaTurntableAnimator& a = NewAnimator();
  EXPECT_EQ(a.signedAngle, c.expectedAngle);
  EXPECT_EQ(a.duration, c.expectedDuration);
  // Passed through unchanged, not reduced to 0 or 1: one case stores 2 and expects 2.
  EXPECT_EQ(a.ambienceLinked, c.ambience);
  // These two are not among the stored settings, so they start from their defaults whatever the
  // files say.
  EXPECT_EQ(a.loopMode, 1);
  EXPECT_EQ(a.direction, 1.0f);
  // Reading repairs nothing on disk.
  EXPECT_EQ(SettingsFiles(), filesBefore);
}

INSTANTIATE_TEST_SUITE_P(Settings, LoadTest, ::testing::ValuesIn(loadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The signed angle is stored as a magnitude and a flag: -45 becomes 45 with clockwise 1, and
// loading joins them to -45 again. Zero has no sign to keep and gets flag 0.
const struct SaveCase {
  const char* name;
  float signedAngle;
  float storedAngle;
  int storedClockwise;
} saveCases[] = {
    {"NegativeAngleIsClockwiseOne", -45.f, 45.f, 1},
    {"PositiveAngleIsClockwiseZero", 45.f, 45.f, 0},
    {"ZeroAngleIsClockwiseZero", 0.f, 0.f, 0},
};

class SaveTest : public EngineTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveTest, StopSavesAndTheNextLifetimeReadsItBack) {
  const SaveCase& c = GetParam();
  NUVRbaTurntableAnimator& first = NewAnimator();
  first.signedAngle = c.signedAngle;
  first.duration = 17.f;
  first.ambienceLinked = 1;
  EXPECT_EQ(first.Stop(), E_FAIL);  // never bound, saved all the same
  // Dropping the repositories makes the reads below depend on what Stop put on disk, not on values
  // left in memory.
  nuvtest::ForgetRepositories();

  NUVSettingRepository* repository =
      NUVSettingRepository::GetRepository("RenderingOptionsSettings", 0, 1, nullptr);
  ASSERT_NE(repository, nullptr);
  // No case expects -1, so a read that answered S_OK without filling its variable would be
  // noticed.
  float angle = -1.f, duration = -1.f;
  int clockwise = -1, ambience = -1;
  EXPECT_EQ(repository->ReadSetting("TurntableAngleValue", &angle, 1), S_OK);
  EXPECT_EQ(repository->ReadSetting("TurntableDurationValue", &duration, 1), S_OK);
  EXPECT_EQ(repository->ReadSetting("TurntableClockwiseValue", &clockwise, 1), S_OK);
  EXPECT_EQ(repository->ReadSetting("TurntableAmbienceLinked", &ambience, 1), S_OK);
  EXPECT_EQ(angle, c.storedAngle);
  EXPECT_EQ(clockwise, c.storedClockwise);
  EXPECT_EQ(duration, 17.f);
  EXPECT_EQ(ambience, 1);

  // The round trip must give back the signed angle, which needs both the magnitude and the flag.
  const NUVRbaTurntableAnimator& second = NewAnimator();
  EXPECT_EQ(second.signedAngle, c.signedAngle);
  EXPECT_EQ(second.duration, 17.f);
  EXPECT_EQ(second.ambienceLinked, 1);
}

INSTANTIATE_TEST_SUITE_P(Settings, SaveTest, ::testing::ValuesIn(saveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LifetimeTest, StopWritesTheKeysInItsOrder) {
  NUVRbaTurntableAnimator& a = NewAnimator();
  // With the save refused, the repository still lists the keys in the order they were written.
  nuvtest::SetSaveFault(nuvtest::SaveStep::Lock, nuvtest::SaveFaultMode::Once);
  a.Stop();
  // The repositories are not forgotten here, so the same arguments give the instance that Stop
  // wrote to. After forgetting there would be nothing to list, as the save was refused.
  NUVSettingRepository* repository =
      NUVSettingRepository::GetRepository("RenderingOptionsSettings", 0, 1, nullptr);
  ASSERT_NE(repository, nullptr);
  std::vector<std::string> keys;
  for (const auto& value : NUVSettingStore::List(*repository, NUVSettingStore::Order::File))
    keys.push_back(value.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"TurntableAngleValue", "TurntableDurationValue",
                                            "TurntableClockwiseValue", "TurntableAmbienceLinked"}));
}

TEST_F(LifetimeTest, DirectionAndLoopModeAreNotCarriedToTheNextLifetime) {
  NUVRbaTurntableAnimator& first = Running();
  // Direction and loop mode are moved off their defaults of 1 so that carrying them over would
  // show in the second animator.
  first.SetDirection(false);
  first.loopMode = 3;
  first.SetDuration(4.f);
  // Replaces the 4 s set just before with 6 s. The false makes the angle of 120 negative, which is
  // the -120 read back below.
  first.Configure(120.f, 6.f, false, 1);
  EXPECT_EQ(first.Stop(), S_OK);
  EndLifetime(first);

  const NUVRbaTurntableAnimator& second = NewAnimator();
  EXPECT_EQ(second.signedAngle, -120.f);
  EXPECT_EQ(second.duration, 6.f);
  EXPECT_EQ(second.ambienceLinked, 1);
  EXPECT_EQ(second.direction, 1.0f);
  EXPECT_EQ(second.loopMode, 1);
}

TEST_F(LifetimeTest, StopDetachesAndKeepsTheRest) {
  NUVRbaTurntableAnimator& a = Running();
  AdvanceTicks(100);
  ASSERT_TRUE(ClockRunning(a));
  // Both subscriptions have to be gone after Stop, or the viewer would go on calling an animator
  // that no longer holds it.
  ASSERT_EQ(ViewerSubscriptions(), 2);
  const float time = a.currentTime;
  const int32_t percent = a.percent;
  // A copy, so that the comparison after Stop is not one of the field with itself.
  const NUVMathPointf target = a.target;
  NUVFrmWindow* window = a.frameWindow;
  NUV3DViewpoint* animated = a.animatedViewpoint;
  ClearReports();

  EXPECT_EQ(a.Stop(), S_OK);
  EXPECT_EQ(a.viewer, nullptr);
  EXPECT_EQ(a.savedViewpoint, nullptr);
  EXPECT_EQ(a.viewerDestroyedCallbackId, 0);
  EXPECT_TRUE(ClockIdle(a));
  EXPECT_EQ(ViewerSubscriptions(), 0);
  // The time measurement of the run is released as well, not just the time-out.
  EXPECT_EQ(NUVApplicationHost::LiveMeasurements(), 0);
  // Progress, target, window and animated viewpoint outlive Stop. Only what ties the animator to
  // the viewer and the clock is cleared.
  EXPECT_EQ(a.currentTime, time);
  EXPECT_EQ(a.percent, percent);
  EXPECT_EQ(a.target.x, target.x);
  EXPECT_EQ(a.target.y, target.y);
  EXPECT_EQ(a.frameWindow, window);
  EXPECT_EQ(a.animatedViewpoint, animated);
  EXPECT_EQ(Reports(), "");

  // The second Stop saves again and answers that nothing was bound.
  a.duration = 33.f;
  EXPECT_EQ(a.Stop(), E_FAIL);
  // The 33 s arrive although Stop answered E_FAIL: the result speaks of the binding, not of the
  // saving.
  EXPECT_EQ(NewAnimator().duration, 33.f);
}

TEST_F(LifetimeTest, StopWithoutRepositoryStillDetaches) {
  NUVRbaTurntableAnimator& a = Running();
  a.duration = 42.f;
  // Done only once the animator is running, so that the failing allocation falls in Stop, when it
  // asks for the repository again.
  nuvtest::ForgetRepositories();
  nuvtest::FailNextAllocations(1);
  // Still S_OK, because a viewer was bound and has been let go; the failed save does not change
  // the answer.
  EXPECT_EQ(a.Stop(), S_OK);
  EXPECT_EQ(a.viewer, nullptr);
  EXPECT_TRUE(ClockIdle(a));
  EXPECT_EQ(NewAnimator().duration, 10.f);  // nothing was saved
}

TEST_F(LifetimeTest, StopWithoutApplicationSkipsOnlyTheTimeOut) {
  NUVRbaTurntableAnimator& a = Running();
  nuvtest::SetApplicationPresent(false);
  EXPECT_EQ(a.Stop(), S_OK);
  EXPECT_EQ(ViewerSubscriptions(), 0);
  // The id is cleared although the time-out itself could not be removed and is still pending.
  EXPECT_EQ(a.timerId, -1);
  nuvtest::SetApplicationPresent(true);
  // The time-out left behind ends the chain at its first call.
  EXPECT_TRUE(TimeOutPending(a));
  AdvanceTicks(1);
  EXPECT_FALSE(TimeOutPending(a));
}

TEST_F(LifetimeTest, DestroyingTheViewerDuringARunStopsAndSaves) {
  NUVRbaTurntableAnimator& a = Running();
  AdvanceTicks(50);
  a.duration = 12.f;
  ClearReports();

  Scene().DestroyViewer();
  EXPECT_EQ(a.viewer, nullptr);
  EXPECT_EQ(a.viewerDestroyedCallbackId, 0);
  EXPECT_EQ(a.savedViewpoint, nullptr);
  EXPECT_TRUE(ClockIdle(a));
  EXPECT_EQ(NUVApplicationHost::LiveMeasurements(), 0);
  // E_FAIL shows that the viewer's destruction had already detached the animator, and that a later
  // Stop does no harm.
  EXPECT_EQ(a.Stop(), E_FAIL);
  AdvanceTicks(10);
  EXPECT_EQ(Reports(), "");
  EXPECT_EQ(NUVApplicationHost::PendingTimeOuts(), 0);
  EXPECT_EQ(NewAnimator().duration, 12.f);
}

// Another subscriber of the end event, called before the animator, destroys the viewer while a
// tick dispatches the end: the animator detaches inside the dispatch, its handler is not called
// any more, and the tick's re-armed time-out ends the chain.
TEST_F(LifetimeTest, DestroyingTheViewerInsideATicksDispatch) {
  // The probe must subscribe before Running binds the animator, since the test relies on being
  // called first for the end event.
  EventProbe probe;
  probe.Subscribe(Scene().Viewer(), NUVVizViewer::VIEWER_END_VIEWPOINT_ANIMATION());
  NUVRbaTurntableAnimator& a = Running();
  a.loopMode = 2;
  // One tick short of the end; the 295th reaches it.
  AdvanceTicks(294);
  // Cleared so that the count below covers the last tick alone.
  probe.calls = 0;
  // Installed only now, so that no event during the first 294 ticks can destroy the viewer early.
  probe.action = [this] { Scene().DestroyViewer(); };
  ClearReports();

  AdvanceTicks(1);  // the tick that reaches the end of the 10 s run
  EXPECT_EQ(probe.calls, 1);
  EXPECT_EQ(a.viewer, nullptr);
  EXPECT_EQ(a.endEventCount, 1);  // the handler did not run
  // The tick reports its last step of 100 and nothing after it, as the animator lost its viewer
  // during the dispatch.
  EXPECT_EQ(Reports(), "index 100");
  EXPECT_TRUE(TimeOutPending(a));
  ClearReports();
  AdvanceTicks(3);
  EXPECT_FALSE(TimeOutPending(a));
  EXPECT_EQ(Reports(), "");
  EXPECT_EQ(NUVApplicationHost::LiveMeasurements(), 0);
}

TEST_F(LifetimeTest, TheEndOfALifetimeDetaches) {
  NUVRbaTurntableAnimator& a = Running();
  a.duration = 8.f;
  // The test does not call Stop itself, so the 8 s read back below show that ending the lifetime
  // saves too.
  EndLifetime(a);
  EXPECT_EQ(ViewerSubscriptions(), 0);
  EXPECT_EQ(NUVApplicationHost::PendingTimeOuts(), 0);
  EXPECT_EQ(NUVApplicationHost::LiveMeasurements(), 0);
  EXPECT_EQ(NewAnimator().duration, 8.f);
}

// The process-wide animator is made once; each check runs in a process of its own (with this
// test's settings directory), so that the animator of one does not outlive it.
TEST_F(LifetimeTest, InstanceIsMadeOnceAndNotRetriedAfterAFailure) {
  NUV_SKIP_WITHOUT_PROCESSES();
#if GTEST_HAS_DEATH_TEST
  // The statement runs in a child process, where a failed expectation would not count for this
  // test. The result is therefore carried by the exit code: 0 when both calls gave the same
  // animator with its defaults. The pointer is tested before its fields are read.
  EXPECT_EXIT(
      {
        NUVRbaTurntableAnimator* first = NUVRbaTurntableAnimator::Instance();
        const bool made = first && NUVRbaTurntableAnimator::Instance() == first &&
                          first->duration == 10.f && first->viewer == nullptr;
        std::exit(made ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Just one allocation fails, so the second call would have the memory it needs. It answers null
  // all the same, because the first outcome is kept, and callers must be ready for null for the
  // rest of the process.
  EXPECT_EXIT(
      {
        nuvtest::FailNextAllocations(1);
        NUVRbaTurntableAnimator* first = NUVRbaTurntableAnimator::Instance();
        NUVRbaTurntableAnimator* second = NUVRbaTurntableAnimator::Instance();
        std::exit(first == nullptr && second == nullptr ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
}  // namespace engine

/*
 * Drives the player customisation through Custo() and reads the effect back from the process-wide
 * animator, the status codes and the scene player's reports. The tables give a start value or a
 * list of steps with the outcome, and each has a fixture derived from ModuleTest, so a row begins
 * on a fresh scene. Tests that play or step call Ready() first, because Play is refused until both
 * initialisations are made. The last test needs an animator that could not be made, and so runs in
 * a process of its own.
 */
#include <cmath>
#include <string>
#include <vector>

#include "ModuleFixture.h"
#include "NUVPlayExperience.h"
#include "NUVUnicodeString.h"

namespace {

// The two initialisations in every order, and what playing then answers.
struct InitCase {
  const char* name;
  std::vector<char> steps;  // 'o' Init(object), 'p' Init(path), 'c' Clear, 'n' no layout
  HRESULT play;
  // Whether the animator holds a viewer after the steps. This is apart from play: after PathOnly a
  // viewer is held, yet Play is still refused.
  bool bound;
};

const InitCase initCases[] = {
    {"NoInit", {}, E_FAIL, false},
    {"ObjectOnly", {'o'}, E_FAIL, false},
    {"PathOnly", {'p'}, E_FAIL, true},
    {"ObjectThenPath", {'o', 'p'}, S_OK, true},
    {"PathThenObject", {'p', 'o'}, S_OK, true},
    {"ObjectTwice", {'o', 'o', 'p'}, S_OK, true},
    // A third Init after both ends the previous run first: Play is refused until the path
    // is given again.
    {"ThirdInitObjectClears", {'o', 'p', 'o'}, E_FAIL, false},
    {"ThirdInitPathClearsAndBinds", {'o', 'p', 'p'}, E_FAIL, true},
    {"ClearedAfterBoth", {'o', 'p', 'c'}, E_FAIL, false},
    {"PathWithoutLayoutFails", {'n', 'o', 'p'}, E_FAIL, false},
};

class InitOrderTest : public ModuleTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(InitOrderTest, PlayIsAcceptedOnlyAfterBothInitialisations) {
  for (char step : GetParam().steps) {
    switch (step) {
      case 'o':
        EXPECT_EQ(InitObject(), S_OK);
        break;
      case 'p':
        // The result is left unchecked because this step also serves the row without a layout;
        // bound tells at the end whether the path took hold.
        InitPath();
        break;
      case 'c':
        Custo().Clear();
        break;
      case 'n':
        Scene().SetLayoutCurrent(false);
        break;
    }
  }
  // An accepted Play sets the direction to 1, so starting from -1 shows a refused Play that
  // changed it all the same.
  const float directionBefore = Animator().direction = -1.0f;
  EXPECT_EQ(Custo().Play(), GetParam().play);
  if (FAILED(GetParam().play)) {
    EXPECT_EQ(Animator().direction, directionBefore);
  }
  EXPECT_EQ(Animator().viewer != nullptr, GetParam().bound);
}

INSTANTIATE_TEST_SUITE_P(PlayerCusto, InitOrderTest, ::testing::ValuesIn(initCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModuleTest, PlayAndPlayBackSetTheDirectionAndStart) {
  Ready();
  // Playing back comes first, so that the 1 after Play is a change from -1 and not a value left
  // from the start.
  EXPECT_EQ(Custo().OnPlayBack(), S_OK);
  EXPECT_EQ(Animator().direction, -1.0f);
  EXPECT_EQ(Custo().Play(), S_OK);
  EXPECT_EQ(Animator().direction, 1.0f);
  EXPECT_NE(Animator().endAnimationCallbackId, 0);
}

TEST_F(ModuleTest, StepsPauseAndLetTheAnimatorClampTheIndex) {
  Ready();
  Custo().Play();
  // From 95 one step forward lands on 100, and from 5 one step backward lands on 0. The reports
  // are cleared after each SetIndex, so the text compared holds what the step alone told the
  // player.
  Custo().SetIndex(95);
  ClearReports();
  EXPECT_EQ(Custo().StepForward(), S_OK);
  EXPECT_EQ(Animator().GetPercent(), 100);
  EXPECT_EQ(Reports(), "state 2, index 100");
  Custo().SetIndex(5);
  ClearReports();
  EXPECT_EQ(Custo().StepBackward(), S_OK);
  EXPECT_EQ(Animator().GetPercent(), 0);
  EXPECT_EQ(Reports(), "state 2, index 0");
  EXPECT_EQ(Animator().timerId, -1);
  int index = -1;
  EXPECT_EQ(Custo().GetIndex(index), S_OK);
  EXPECT_EQ(index, 0);
}

struct SpeedCase {
  const char* name;
  bool increase;
  float from;
  float to;
};

const SpeedCase speedCases[] = {
    {"Faster10", true, 10.f, 8.f},     {"Faster2_5", true, 2.5f, 1.f},
    {"Faster1", true, 1.f, 1.f},       {"Faster100", true, 100.f, 98.f},
    {"Faster0_5", true, 0.5f, 1.f},    {"Slower10", false, 10.f, 12.f},
    {"Slower59", false, 59.f, 60.f},   {"Slower60", false, 60.f, 60.f},
    {"Slower100", false, 100.f, 60.f}, {"Slower0_5", false, 0.5f, 2.5f},
};

class SpeedTest : public ModuleTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedTest, EachButtonBoundsOnlyItsOwnResult) {
  Animator().duration = GetParam().from;
  const HRESULT result =
      GetParam().increase ? Custo().OnIncreaseSpeed(1.5f) : Custo().OnDecreaseSpeed(1.5f);
  EXPECT_EQ(result, S_OK);
  EXPECT_FLOAT_EQ(Animator().duration, GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(PlayerCusto, SpeedTest, ::testing::ValuesIn(speedCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct EditorCase {
  const char* name;
  const char* text;
  HRESULT status;
  float duration;  // after the call, from 10
};

// The leading whole number counts and the rest is dropped, so "12abc" and "12.9" both give 12.
// Values from 1 to 86400 are taken, both ends included, well past the 60 at which the slower
// button stops. A number too large for an int must be refused, not wrapped into the range.
const EditorCase editorCases[] = {
    {"Whole", "25", S_OK, 25.f},           {"NoUpperBoundOfTheButtons", "90", S_OK, 90.f},
    {"TrailingText", "12abc", S_OK, 12.f}, {"Decimals", "12.9", S_OK, 12.f},
    {"LeadingSpace", " 7", S_OK, 7.f},     {"OneDay", "86400", S_OK, 86400.f},
    {"Zero", "0", E_FAIL, 10.f},           {"Negative", "-5", E_FAIL, 10.f},
    {"BeyondADay", "86401", E_FAIL, 10.f}, {"BeyondTheIntegers", "99999999999", E_FAIL, 10.f},
    {"NoNumber", "abc", E_FAIL, 10.f},     {"Empty", "", E_FAIL, 10.f},
};

class EditorTest : public ModuleTest, public ::testing::WithParamInterface<EditorCase> {};

TEST_P(EditorTest, AcceptsWholeSecondsFromOneSecondToADay) {
  EXPECT_EQ(Custo().OnEditorChanged(NUVUnicodeString(GetParam().text)), GetParam().status);
  // The test sets no duration beforehand: the 10 in the refused rows is what the animator holds
  // after SetUp.
  EXPECT_EQ(Animator().duration, GetParam().duration);
}

INSTANTIATE_TEST_SUITE_P(PlayerCusto, EditorTest, ::testing::ValuesIn(editorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModuleTest, EditorValueTruncatesAndNeverOverflows) {
  NUVUnicodeString text("old");
  Animator().duration = 12.9f;
  EXPECT_EQ(Custo().GetEditorValue(text), S_OK);
  EXPECT_TRUE(text == "12");
  // 1e30 does not fit an int, and converting it directly would be undefined in C++; the text shows
  // the largest 32-bit int instead.
  Animator().duration = 1e30f;
  EXPECT_EQ(Custo().GetEditorValue(text), S_OK);
  EXPECT_TRUE(text == "2147483647");
}

TEST_F(ModuleTest, LoopModeIsWrittenWithoutCheck) {
  NUVMavletMaxiPlayerLoopMode mode = static_cast<NUVMavletMaxiPlayerLoopMode>(7);
  // Whatever number the enum carries reaches the animator, so keeping to a valid mode is up to the
  // caller.
  EXPECT_EQ(Custo().OnChangeLoopMode(mode), S_OK);
  EXPECT_EQ(Animator().loopMode, 7);
}

TEST_F(ModuleTest, ExperienceRecordLeavesItsFourthMemberAlone) {
  NUVPlayExperience experience;
  experience.title = "x";
  experience.description = "kept";
  // A null object fails before the record is touched, so the caller's title survives.
  EXPECT_EQ(Custo().GetPlayExperience(nullptr, experience), E_FAIL);
  EXPECT_TRUE(experience.title == "x");
  EXPECT_EQ(Custo().GetPlayExperience(Scene().Window(), experience), S_OK);
  EXPECT_TRUE(experience.description == "kept");
  EXPECT_GT(experience.title.GetLengthInChar(), 0);
  EXPECT_GT(experience.tooltip.GetLengthInChar(), 0);
  EXPECT_TRUE(experience.icon == "NUVRbaTurntable_64x64.png");
  EXPECT_TRUE(experience.secondIcon == experience.icon);
  EXPECT_TRUE(experience.thirdIcon == experience.icon);
  EXPECT_STREQ(experience.iconFileName.CastToCharPtr(), "NUVRbaTurntable_64x64.png");
}

TEST_F(ModuleTest, OperationsNotProvidedAnswerNotImplemented) {
  // The odd start value 5 shows that a refused query leaves its out parameter as it was.
  NUVMavletMaxiPlayerSpeedMode speed = static_cast<NUVMavletMaxiPlayerSpeedMode>(5);
  EXPECT_EQ(Custo().Execute(), E_NOTIMPL);
  EXPECT_EQ(Custo().OnPlayList(), E_NOTIMPL);
  EXPECT_EQ(Custo().OnJumpToTime(2.f), E_NOTIMPL);
  EXPECT_EQ(Custo().GetMaxiPlayerSpeedMode(speed), E_NOTIMPL);
  EXPECT_EQ(speed, 5);
  NUVMavletMaxiPlayerStyle style = static_cast<NUVMavletMaxiPlayerStyle>(0);
  EXPECT_EQ(Custo().GetMaxiPlayerStyle(style), S_OK);
  EXPECT_EQ(style, 2);
}

TEST_F(ModuleTest, ClearStopsTheAnimatorAndAnswersItsStatus) {
  Ready();
  Custo().Play();
  EXPECT_EQ(Custo().Clear(), S_OK);
  EXPECT_EQ(Animator().viewer, nullptr);
  EXPECT_EQ(Custo().Clear(), E_FAIL);  // not bound any more; settings saved again
  EXPECT_EQ(Custo().Play(), E_FAIL);
}

TEST_F(ModuleTest, GoToBeginAndEndAnswerSuccessWhateverTheAnimatorSays) {
  Scene().SetPlayerMode(nuvtest::TestScene::PlayerMode::None);
  Ready();
  // Without a player the animator reports failure, and the customisation hides it. The move still
  // happens: the percentage is 100 after OnGoToEnd.
  EXPECT_EQ(Animator().GoToBegin(), E_FAIL);
  EXPECT_EQ(Custo().OnGoToBegin(), S_OK);
  EXPECT_EQ(Custo().OnGoToEnd(), S_OK);
  EXPECT_EQ(Animator().GetPercent(), 100);
}

TEST_F(ModuleTest, DestructionWithoutClearStopsTheAnimator) {
  auto* custo = new NUVRbaTurntablePlayerCusto;
  NUVPathElement* path = new NUVPathElement;
  // A path without children is enough to bind the animator. The fixture's own customisation is
  // never initialised here, so the viewer can only come from this one.
  ASSERT_EQ(custo->Init(path), S_OK);
  path->Release();
  ASSERT_NE(NUVRbaTurntableAnimator::Instance()->viewer, nullptr);
  custo->Release();
  EXPECT_EQ(NUVRbaTurntableAnimator::Instance()->viewer, nullptr);
}

// A plain TEST, since ModuleTest's SetUp would already have reached the animator. The checks are
// chained into one exit code, because the parent process sees nothing else. Both Init calls get
// the same pointer: its static type picks the overload, and only the path version needs the
// animator.
TEST(PlayerCustoNoAnimator, EveryAnimatorOperationIsRefused) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // A fresh process: the process-wide animator is made there for the first time, and fails.
  EXPECT_EXIT(
      {
        nuvtest::ResetPlatform();
        nuvtest::FailNextAllocations(1);
        NUVRbaTurntablePlayerCusto custo;  // on the stack: the animator is the first allocation
        bool ok = NUVRbaTurntableAnimator::Instance() == nullptr;
        ok = ok && custo.Play() == E_FAIL && custo.Pause() == E_FAIL &&
             custo.SetIndex(3) == E_FAIL && custo.OnIncreaseSpeed(1.f) == E_FAIL &&
             custo.OnSimulationOptions() == E_FAIL && custo.Clear() == S_OK;
        NUVPathElement* path = new NUVPathElement;
        ok = ok && custo.Init(path) == E_FAIL &&
             custo.Init(static_cast<NUVBaseUnknown*>(path)) == S_OK;
        NUVMavletMaxiPlayerStyle style;
        ok = ok && custo.GetMaxiPlayerStyle(style) == S_OK;
        path->Release();
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

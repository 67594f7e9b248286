#include <sstream>

#include "NUVRbaTurntablePlayerCusto.h"
#include "NUVRbaTurntableWidget.h"
#include "PanelFixture.h"

namespace {

// The settings panel under every order of the user's and the host's actions: no call may reach
// a destroyed component or widget (the sanitizer build watches), no widget or dialog may be
// left, and a panel that ended lets the next one open.
//
// Steps: open (OnSimulationOptions), validate / cancel (the open panel's buttons), frame /
// escape (close the open panel), clear (Clear), release (the host lets the component go),
// new (a new component), idle (idle work runs), dialogs=N (N panels are open), set=DEG (enter
// the angle DEG in the open panel), angle=DEG (the animator's angle is DEG; it starts at 360).
const struct SequenceCase {
  const char* name;
  const char* steps;
} sequences[] = {
    {"ValidateThenReopen", "open validate idle dialogs=0 open dialogs=1"},
    {"CancelThenReopen", "open cancel idle dialogs=0 open dialogs=1"},
    {"FrameThenReopen", "open frame idle dialogs=0 open dialogs=1"},
    {"EscapeThenReopen", "open escape idle dialogs=0 open dialogs=1"},
    {"SecondOpenDoesNothing", "open open dialogs=1"},
    {"OpenAgainBeforeTheEndDoesNothing", "open escape open dialogs=0 idle open dialogs=1"},
    {"ValidateTwice", "open validate validate idle dialogs=0"},
    {"ClearThenValidate", "open clear dialogs=1 validate idle dialogs=0"},
    {"ClearThenFrameThenRelease", "open clear frame idle dialogs=0 release idle"},
    {"ClearThenReleaseWithPanelOpen", "open clear release idle dialogs=0"},
    {"ReleaseWithPanelOpen", "open release idle dialogs=0"},
    {"ReleaseThenValidateTheOpenPanel", "open release validate idle dialogs=0"},
    {"ReleaseThenCancelTheOpenPanel", "open release cancel idle dialogs=0"},
    {"ValidateThenRelease", "open validate release idle dialogs=0"},
    {"FrameThenRelease", "open frame release idle dialogs=0"},
    {"CancelThenClearThenRelease", "open cancel clear release idle"},
    {"ClearTwice", "open clear clear release idle"},
    // After Clear the old panel is the only one shown: a new open records a widget that no
    // dialog shows. The old panel still speaks for the component, and its end forgets (and gives
    // back) the hidden widget, so that the next open shows a fresh panel.
    {"ReopenAfterClearKeepsTheOldDialog",
     "open clear open dialogs=1 frame idle dialogs=0 open dialogs=1 cancel idle dialogs=0 release "
     "idle"},
    {"ReopenAfterClearThenValidateTheOld",
     "open clear open set=45 validate idle angle=45 dialogs=0 open dialogs=1 release idle"},
    {"ReopenAfterClearThenEscapeTheOld",
     "open clear open set=45 escape idle angle=360 dialogs=0 open dialogs=1 set=30 validate idle "
     "angle=30 "
     "dialogs=0 release idle"},
    {"ReopenAfterClearThenValidateTheOldTwice",
     "open clear open validate validate idle dialogs=0 open dialogs=1 release idle"},
    {"ReopenAndClearAgainThenValidateTheOld",
     "open clear open clear set=45 validate idle angle=45 dialogs=0 open dialogs=1 release idle"},
    {"ReopenAfterClearThenReleaseThenValidateTheOld",
     "open clear open release set=45 validate idle angle=360 dialogs=0"},
    {"ReopenAfterClearThenReleaseWithTheOldOpen", "open clear open release idle dialogs=0"},
    {"TwoComponents",
     "open release new open dialogs=2 escape dialogs=1 idle dialogs=0 open validate idle "
     "dialogs=0"},
};

class PanelLifecycleTest : public PanelTest, public ::testing::WithParamInterface<SequenceCase> {
 protected:
  void TearDown() override {
    if (custo_) custo_->Release();
    custo_ = nullptr;
    Idle();
    EXPECT_TRUE(NUVToolkitAccess::OpenWindows().empty());
    PanelTest::TearDown();
  }

  // The panel opened last that is still open.
  NUVVidFraDialog* Panel() {
    const auto dialogs = NUVToolkitAccess::OpenDialogs();
    return dialogs.empty() ? nullptr : dialogs.back();
  }

  void Run(const std::string& step) {
    SCOPED_TRACE(step);
    if (step == "open") {
      ASSERT_NE(custo_, nullptr);
      EXPECT_EQ(custo_->OnSimulationOptions(), S_OK);
    } else if (step == "validate" || step == "cancel") {
      ASSERT_NE(Panel(), nullptr);
      NUVVidWidget* content = NUVToolkitAccess::GetContent(Panel());
      ASSERT_NE(content, nullptr);
      const NUVToolkitResult r = NUVToolkitAccess::RaiseEvent(
          content, step == "validate" ? "ValidateTurnTable" : "CancelTurnTable");
      EXPECT_TRUE(r.ok) << r.error;
    } else if (step == "frame" || step == "escape") {
      ASSERT_NE(Panel(), nullptr);
      const NUVToolkitResult r = NUVToolkitAccess::CloseWindow(
          Panel(), step == "frame" ? NUVToolkitAccess::CloseReason::Frame
                                   : NUVToolkitAccess::CloseReason::Escape);
      EXPECT_TRUE(r.ok) << r.error;
    } else if (step == "clear") {
      ASSERT_NE(custo_, nullptr);
      custo_->Clear();
    } else if (step == "release") {
      ASSERT_NE(custo_, nullptr);
      custo_->Release();
      custo_ = nullptr;
    } else if (step == "new") {
      ASSERT_EQ(custo_, nullptr);
      custo_ = new NUVRbaTurntablePlayerCusto;
    } else if (step == "idle") {
      Idle();
    } else if (step.rfind("dialogs=", 0) == 0) {
      EXPECT_EQ(NUVToolkitAccess::OpenDialogs().size(), std::stoul(step.substr(8)));
    } else if (step.rfind("set=", 0) == 0) {
      ASSERT_NE(Panel(), nullptr);
      const NUVToolkitResult r = NUVToolkitAccess::SetProperty(
          NUVToolkitAccess::GetContent(Panel()), "Angle", std::stod(step.substr(4)));
      EXPECT_TRUE(r.ok) << r.error;
    } else if (step.rfind("angle=", 0) == 0) {
      EXPECT_EQ(Animator().signedAngle, std::stof(step.substr(6)));
    } else {
      FAIL() << "unknown step";
    }
  }

  NUVRbaTurntablePlayerCusto* custo_ = nullptr;
};

TEST_P(PanelLifecycleTest, NoCallReachesAnEndedObjectAndNothingIsLeft) {
  custo_ = new NUVRbaTurntablePlayerCusto;
  ASSERT_NE(custo_, nullptr);
  std::istringstream steps(GetParam().steps);
  for (std::string step; steps >> step;) {
    Run(step);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Sequences, PanelLifecycleTest, ::testing::ValuesIn(sequences),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelTest, ThePanelOpensWithTheAnimatorsValuesAndValidatingUnchangedGivesThemBack) {
  const struct {
    float signedAngle;
    double angle;
    int clockwise;
  } cases[] = {{-90, 90, 0}, {360, 360, 1}, {0, 0, 1}};
  for (const auto& c : cases) {
    Animator().signedAngle = c.signedAngle;
    Animator().duration = 12.5f;
    Animator().ambienceLinked = 1;
    auto* custo = new NUVRbaTurntablePlayerCusto;
    ASSERT_EQ(custo->OnSimulationOptions(), S_OK);
    ASSERT_EQ(NUVToolkitAccess::OpenDialogs().size(), 1u);
    NUVVidFraDialog* dialog = NUVToolkitAccess::OpenDialogs()[0];
    auto* widget = dynamic_cast<NUVRbaTurntableWidget*>(NUVToolkitAccess::GetContent(dialog));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->GetAngle(), c.angle);
    EXPECT_EQ(widget->GetClockwise(), c.clockwise);
    EXPECT_EQ(widget->GetDuration(), 12.5);
    EXPECT_EQ(NUVToolkitAccess::GetProperty(widget, "TurntableMode").value.number, 1);
    const NUVToolkitWindowInfo info = NUVToolkitAccess::DescribeWindow(dialog);
    EXPECT_EQ(info.name, "TurntablePanel");
    EXPECT_TRUE(info.autoClose && info.compact && info.movable && !info.resizable);
    EXPECT_EQ(info.standardButtons, 1u);
    EXPECT_EQ(info.escapeButton, 32);
    EXPECT_FALSE(info.title.empty());

    ASSERT_TRUE(NUVToolkitAccess::RaiseEvent(widget, "ValidateTurnTable").ok);
    Idle();
    EXPECT_EQ(Animator().signedAngle, c.signedAngle);
    EXPECT_EQ(Animator().duration, 12.5f);
    EXPECT_EQ(Animator().ambienceLinked, 1);
    EXPECT_TRUE(NUVToolkitAccess::OpenDialogs().empty());
    custo->Release();
    Idle();
  }
}

}  // namespace

// The host releases the component while the turn plays (without Clear), between ticks or from
// inside what a tick or a validation sets off. Its end stops the clock there: no tick reaches
// the freed component, the turntable saves its settings and lets the viewer go, and the next
// component plays on the same animator.
#include <string>

#include "ActingPlayerUI.h"
#include "EventProbe.h"
#include "HostPlatform/toolkit/NUVToolkitAccess.h"
#include "HostPlatform/viewer/NUVFrmWindowAccess.h"
#include "HostPlatform/viewer/NUVViewerAccess.h"
#include "HostPlatform/viewer/NUVViewpointAccess.h"
#include "LifetimeFixture.h"
#include "NUVMavletEnums.h"
#include "NUVUnicodeString.h"
#include "NUVVidFraDialog.h"
#include "NUVVizViewer.h"

namespace lifetime {
namespace {

enum class Moment {
  BetweenTicks,
  WithPanelOpen,     // its settings panel open: the panel goes with it
  EndEventDispatch,  // inside the end event raised by a tick
  CameraChange,      // inside the camera update of a tick
  PlayerReport,      // inside an index report of a tick
  InsideValidation,  // inside the report of the restart that validating the panel makes
  AfterInitAgain,    // after a third Init (which clears first) bound the turn again
};

const struct ReleaseCase {
  const char* name;
  Moment moment;
  int loopMode;
} releaseCases[] = {
    {"BetweenTicks", Moment::BetweenTicks, 1},
    {"WithPanelOpen", Moment::WithPanelOpen, 2},
    {"EndEventDispatchOnce", Moment::EndEventDispatch, 1},
    {"EndEventDispatchLoop", Moment::EndEventDispatch, 2},
    {"EndEventDispatchBackAndForth", Moment::EndEventDispatch, 3},
    {"CameraChange", Moment::CameraChange, 2},
    {"PlayerReport", Moment::PlayerReport, 2},
    {"InsideValidation", Moment::InsideValidation, 2},
    {"AfterInitAgain", Moment::AfterInitAgain, 2},
};

class ComponentReleaseTest : public LifetimeTest,
                             public ::testing::WithParamInterface<ReleaseCase> {
 protected:
  void TearDown() override {
    probe_.action = nullptr;
    if (viewpoint_) NUVViewpointAccess::ClearObserver(*viewpoint_);
    LifetimeTest::TearDown();
  }
  EventProbe probe_;
  NUV3DViewpoint* viewpoint_ = nullptr;
};

TEST_P(ComponentReleaseTest, StopsTheClockAndSavesTheSettings) {
  const ReleaseCase& c = GetParam();
  NUVRbaTurntablePlayerCusto* component = NewComponent();
  ASSERT_NE(component, nullptr);
  Ready(*component);
  ASSERT_EQ(component->OnEditorChanged(NUVUnicodeString("1")), S_OK);
  NUVMavletMaxiPlayerLoopMode mode = static_cast<NUVMavletMaxiPlayerLoopMode>(c.loopMode);
  ASSERT_EQ(component->OnChangeLoopMode(mode), S_OK);
  if (c.moment == Moment::AfterInitAgain) {
    ASSERT_EQ(InitPath(*component), S_OK);
    ASSERT_EQ(InitObject(*component), S_OK);
  }
  ASSERT_EQ(component->Play(), S_OK);
  Ticks(5);

  bool released = false;
  const auto release = [this, component, &released] {
    if (released) return;
    released = true;
    Release(component);
  };
  nuvtest::TestScene& scene = Scene();
  float expectedDuration = 1.f;
  switch (c.moment) {
    case Moment::BetweenTicks:
    case Moment::AfterInitAgain:
      release();
      break;
    case Moment::WithPanelOpen:
      ASSERT_EQ(component->OnSimulationOptions(), S_OK);
      ASSERT_EQ(NUVToolkitAccess::OpenDialogs().size(), 1u);
      release();
      Idle();
      EXPECT_TRUE(NUVToolkitAccess::OpenDialogs().empty());
      break;
    case Moment::EndEventDispatch:
      probe_.Subscribe(scene.Viewer(), NUVVizViewer::VIEWER_END_VIEWPOINT_ANIMATION());
      probe_.action = release;
      Ticks(30);  // the end of the one-second run
      probe_.action = nullptr;
      probe_.Unsubscribe();
      break;
    case Moment::CameraChange:
      viewpoint_ = scene.Viewpoint();
      NUVViewpointAccess::SetObserver(
          *viewpoint_, [release](const NUV3DViewpoint&, NUVViewpointAccess::Event event) {
            if (event == NUVViewpointAccess::Event::Modified) release();
          });
      Ticks(1);
      break;
    case Moment::PlayerReport:
    case Moment::InsideValidation: {
      auto* display = new ActingPlayerUI;
      ASSERT_NE(display, nullptr);
      NUVFrmWindowAccess::SetPlayerUI(*scene.Window(), display);
      display->Release();  // the window's reference is the one left
      using Report = nuvtest::RecordingPlayerUI::Report;
      if (c.moment == Moment::PlayerReport) {
        display->ActOn([](const Report& r) { return r.kind == Report::Index; }, release);
        Ticks(1);
      } else {
        // Validating restarts the turn forward: the player is told state 3.
        display->ActOn([](const Report& r) { return r == Report{Report::State, 3}; }, release);
        ASSERT_EQ(component->OnSimulationOptions(), S_OK);
        NUVVidFraDialog* panel = Panel();
        ASSERT_NE(panel, nullptr);
        NUVVidWidget* widget = NUVToolkitAccess::GetContent(panel);
        ASSERT_TRUE(NUVToolkitAccess::SetProperty(widget, "Duration", 4).ok);
        ASSERT_TRUE(NUVToolkitAccess::RaiseEvent(widget, "ValidateTurnTable").ok);
        Idle();
        EXPECT_TRUE(NUVToolkitAccess::OpenDialogs().empty());
        expectedDuration = 4.f;
      }
      break;
    }
  }
  ASSERT_TRUE(released) << "the moment never came";
  EXPECT_FALSE(Alive(component));

  ExpectStopped();
  EXPECT_EQ(ReadStored().duration, expectedDuration);
  EXPECT_EQ(ReadStored().angle, 360.f);

  // The next component of the host plays on the same animator.
  NUVRbaTurntablePlayerCusto* next = NewComponent();
  ASSERT_NE(next, nullptr);
  Ready(*next);
  EXPECT_EQ(next->Play(), S_OK);
  ExpectPlaying();
  Release(next);
  ExpectStopped();
}

INSTANTIATE_TEST_SUITE_P(Moments, ComponentReleaseTest, ::testing::ValuesIn(releaseCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lifetime

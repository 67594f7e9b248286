// The host destroys the viewer while the component plays, from inside what a tick sets off:
// the end event's dispatch (another subscriber before or after the turntable, or the viewer's
// dispatch observer), the camera change, the redraw, a report to the player. The turntable must
// stop there, save its settings, let no later tick reach anything, and play again once the
// host gives it a new window.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ActingPlayerUI.h"
#include "EventProbe.h"
#include "HostPlatform/application/NUVApplicationHost.h"
#include "HostPlatform/viewer/NUVFrmWindowAccess.h"
#include "HostPlatform/viewer/NUVViewerAccess.h"
#include "HostPlatform/viewer/NUVViewpointAccess.h"
#include "LifetimeFixture.h"
#include "NUVMavletEnums.h"
#include "NUVUnicodeString.h"
#include "NUVVizViewer.h"

namespace lifetime {
namespace {

enum class Trigger {
  EndEventBeforeTurntable,  // a subscriber of the end event made before Play
  EndEventAfterTurntable,   // one made after Play
  DispatchObserver,         // the viewer's own observer of its dispatches
  CameraChange,             // the observer of the main viewpoint, at a tick's camera update
  CameraAssignment,         // the same observer, when Play puts the saved camera back
  Redraw,                   // the renderer, at a tick's redraw
  PlayerReport,             // the player display, at an index report of a tick
};

const struct ViewerCase {
  const char* name;
  Trigger trigger;
  int loopMode;
} viewerCases[] = {
    {"EndEventBeforeTurntableOnce", Trigger::EndEventBeforeTurntable, 1},
    {"EndEventBeforeTurntableLoop", Trigger::EndEventBeforeTurntable, 2},
    {"EndEventBeforeTurntableBackAndForth", Trigger::EndEventBeforeTurntable, 3},
    {"EndEventAfterTurntableOnce", Trigger::EndEventAfterTurntable, 1},
    {"EndEventAfterTurntableLoop", Trigger::EndEventAfterTurntable, 2},
    {"EndEventAfterTurntableBackAndForth", Trigger::EndEventAfterTurntable, 3},
    {"EndEventAfterTurntableUnknownMode", Trigger::EndEventAfterTurntable, 7},
    {"DispatchObserverLoop", Trigger::DispatchObserver, 2},
    {"CameraChange", Trigger::CameraChange, 2},
    {"CameraAssignment", Trigger::CameraAssignment, 2},
    {"Redraw", Trigger::Redraw, 2},
    {"PlayerReport", Trigger::PlayerReport, 2},
};

class ViewerDestroyedTest : public LifetimeTest, public ::testing::WithParamInterface<ViewerCase> {
 protected:
  void TearDown() override {
    probe_.action = nullptr;
    LifetimeTest::TearDown();
  }
  EventProbe probe_;
};

TEST_P(ViewerDestroyedTest, StopsThereAndPlaysAgainOnANewWindow) {
  const ViewerCase& c = GetParam();
  NUVRbaTurntablePlayerCusto* component = NewComponent();
  ASSERT_NE(component, nullptr);
  Ready(*component);
  ASSERT_EQ(component->OnEditorChanged(NUVUnicodeString("1")), S_OK);  // a one-second run
  NUVMavletMaxiPlayerLoopMode mode = static_cast<NUVMavletMaxiPlayerLoopMode>(c.loopMode);
  ASSERT_EQ(component->OnChangeLoopMode(mode), S_OK);

  nuvtest::TestScene& scene = Scene();
  NUVVizViewer* viewer = scene.Viewer();
  // Armed once the turn plays, so that nothing fires inside the Play that starts it.
  bool armed = false;
  const auto destroy = [&scene, &armed] {
    if (armed) scene.DestroyViewer();
  };
  // The camera and the renderer act half way through the run.
  const auto halfWay = [] { return Animator().currentTime >= 0.5f; };
  ActingPlayerUI* display = nullptr;

  if (c.trigger == Trigger::EndEventBeforeTurntable)
    probe_.Subscribe(viewer, NUVVizViewer::VIEWER_END_VIEWPOINT_ANIMATION());
  // Not at Play's own assignment of the saved camera: at the second Play below.
  bool armAssignment = false;
  if (c.trigger == Trigger::CameraAssignment) {
    ASSERT_EQ(component->Play(), S_OK);
    Ticks(5);
    ASSERT_EQ(component->Pause(), S_OK);
    armAssignment = true;
    armed = true;
  }
  switch (c.trigger) {
    case Trigger::DispatchObserver:
      NUVViewerAccess::SetDispatchObserver(*viewer, [destroy](NUVViewer&, const char* event) {
        if (std::string(event) == NUVVizViewer::VIEWER_END_VIEWPOINT_ANIMATION()) destroy();
      });
      break;
    case Trigger::CameraChange:
      NUVViewpointAccess::SetObserver(
          *viewer->GetMain3DViewpoint(),
          [destroy, halfWay](const NUV3DViewpoint&, NUVViewpointAccess::Event event) {
            if (event == NUVViewpointAccess::Event::Modified && halfWay()) destroy();
          });
      break;
    case Trigger::CameraAssignment:
      NUVViewpointAccess::SetObserver(
          *viewer->GetMain3DViewpoint(),
          [destroy](const NUV3DViewpoint&, NUVViewpointAccess::Event event) {
            if (event == NUVViewpointAccess::Event::Assigned) destroy();
          });
      break;
    case Trigger::Redraw:
      NUVViewerAccess::SetRenderHook(*viewer, [destroy, halfWay](NUVViewer&) {
        if (halfWay()) destroy();
      });
      break;
    case Trigger::PlayerReport:
      display = new ActingPlayerUI;
      ASSERT_NE(display, nullptr);
      NUVFrmWindowAccess::SetPlayerUI(*scene.Window(), display);
      display->Release();  // the window's reference is the one left
      display->ActOn(
          [](const nuvtest::RecordingPlayerUI::Report& r) {
            return r.kind == nuvtest::RecordingPlayerUI::Report::Index && r.value >= 50;
          },
          destroy);
      break;
    default:
      break;
  }

  const HRESULT played = component->Play();
  if (c.trigger == Trigger::EndEventAfterTurntable)
    probe_.Subscribe(viewer, NUVVizViewer::VIEWER_END_VIEWPOINT_ANIMATION());
  probe_.action = destroy;
  armed = true;
  if (armAssignment) {
    // Play put the saved camera back and ended the viewer right there: nothing plays, and the
    // player is not told that it does.
    EXPECT_EQ(played, E_FAIL);
  } else {
    EXPECT_EQ(played, S_OK);
    Ticks(35);  // past the end of the one-second run (1020 ms)
  }

  ASSERT_EQ(scene.Viewer(), nullptr) << "the trigger never fired";
  ExpectStopped();
  EXPECT_EQ(ReadStored().duration, 1.f);
  // Still initialised, but there is no viewer to play on.
  EXPECT_EQ(component->Play(), E_FAIL);
  EXPECT_EQ(component->Pause(), S_OK);
  ExpectStopped();

  // The host's next window: Init with a path binds it, and the turn plays there.
  NewScene();
  EXPECT_EQ(InitPath(*component), S_OK);
  EXPECT_EQ(InitObject(*component), S_OK);
  Scene().Player().Clear();
  EXPECT_EQ(component->Play(), S_OK);
  ExpectPlaying();
  EXPECT_NE(Scene().Player().Text().find("state 3"), std::string::npos) << Scene().Player().Text();
  Release(component);
  ExpectStopped();
}

INSTANTIATE_TEST_SUITE_P(Triggers, ViewerDestroyedTest, ::testing::ValuesIn(viewerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The animator's very first start begins its run through the end event it raises itself; the
// host ends the viewer inside that dispatch. The first start happens once in a process, so the
// check runs in a process of its own.
TEST_F(LifetimeTest, ViewerDestroyedInsideTheFirstStartsDispatch) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const auto fail = [](const char* what) {
          std::fprintf(stderr, "%s\n", what);
          std::exit(1);
        };
        if (Animator().animatedViewpoint) fail("the animator has started before");
        NUVRbaTurntablePlayerCusto* component = NewComponent();
        if (!component) fail("no component");
        Ready(*component);
        EventProbe probe;
        nuvtest::TestScene& scene = Scene();
        probe.Subscribe(scene.Viewer(), NUVVizViewer::VIEWER_END_VIEWPOINT_ANIMATION());
        probe.action = [&scene] { scene.DestroyViewer(); };
        const HRESULT played = component->Play();
        probe.action = nullptr;
        if (probe.calls != 1) fail("the first start raised no end event");
        if (scene.Viewer()) fail("the viewer lives");
        if (played != E_FAIL) fail("Play answered success with the viewer gone");
        if (Animator().viewer || Animator().timerId != -1 || Animator().endAnimationCallbackId)
          fail("the animator holds on to the ended viewer");
        if (NUVApplicationHost::LiveMeasurements() != 0) fail("a measurement is left");
        Ticks(5);
        if (NUVApplicationHost::PendingTimeOuts() != 0) fail("a time-out is left");
        if (scene.Player().Text().find("state 3") != std::string::npos)
          fail("the player was told that the turn plays");
        Release(component);
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace lifetime

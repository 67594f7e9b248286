// Binding to the current view, the centre and axis of the turn, and camera placement.
#include <cmath>

#include "EngineFixture.h"
#include "ExpectNear.h"
#include "HostPlatform/viewer/NUVViewerAccess.h"
#include "HostPlatform/viewer/NUVViewpointAccess.h"
#include "NUV3DViewpoint.h"
#include "NUVCallbackManager.h"
#include "NUVFrmWindow.h"
#include "NUVVizViewer.h"

namespace engine {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Shared set-up for the tests below. Captured() leaves the animator bound and holding a start
// pose, with no time applied yet, so a test can call ApplyTime at once. A test that needs a
// special camera has to set it before calling Captured(), because Bind reads the target and the
// axis from the current view.
class GeometryTest : public EngineTest {
 protected:
  // Bound, with a start pose taken at time 0 for a run of `seconds`.
  NUVRbaTurntableAnimator& Captured(float seconds = 10.f) {
    NUVRbaTurntableAnimator& a = NewAnimator();
    // EXPECT and not ASSERT: the ASSERT macros return without a value, which doesn't compile in a
    // function that returns a reference.
    EXPECT_EQ(a.Bind(), S_OK);
    a.CaptureStart(Scene().Viewpoint(), seconds, 0.f);
    return a;
  }
};

// Float coordinates of the camera: a position some 10 units out, and unit directions.
constexpr double kPointTolerance = 1e-5;
// Tighter than the point tolerance because float spacing grows with magnitude: about 1e-6 near 10,
// but only about 6e-8 just below 1.
constexpr double kDirectionTolerance = 1e-6;

// The axis is the world axis with the largest absolute component of the up direction, carrying
// that component's sign. On a tie Z wins: (0, 0.707, -0.707) gives -Z. When X and Y tie above a
// zero Z, there is no sign to take and the result is +Z, even for a negative X and Y.
const struct AxisCase {
  const char* name;
  float up[3];
  double axis[3];
} axisCases[] = {
    {"ZUp", {0.f, 0.f, 1.f}, {0., 0., 1.}},
    {"ZDown", {0.f, 0.f, -1.f}, {0., 0., -1.}},
    {"YDown", {0.f, -1.f, 0.f}, {0., -1., 0.}},
    {"MostlyY", {0.6f, 0.8f, 0.f}, {0., 1., 0.}},
    {"MostlyX", {0.8f, 0.f, -0.6f}, {1., 0., 0.}},
    {"MostlyMinusX", {-0.8f, 0.6f, 0.f}, {-1., 0., 0.}},
    {"AllEqualGoesToZ", {1.f, 1.f, 1.f}, {0., 0., 1.}},
    {"AllEqualDownGoesToMinusZ", {-1.f, -1.f, -1.f}, {0., 0., -1.}},
    {"XEqualsZGoesToZ", {0.7071068f, 0.f, 0.7071068f}, {0., 0., 1.}},
    {"YEqualsMinusZGoesToMinusZ", {0.f, 0.7071068f, -0.7071068f}, {0., 0., -1.}},
    {"XEqualsYAboveZeroZIsPlusZ", {0.7071068f, 0.7071068f, 0.f}, {0., 0., 1.}},
    {"XEqualsYDownAboveZeroZIsPlusZ", {-0.7071068f, -0.7071068f, 0.f}, {0., 0., 1.}},
};

class AxisTest : public GeometryTest, public ::testing::WithParamInterface<AxisCase> {};

TEST_P(AxisTest, NearestWorldAxisToUpThroughTheTarget) {
  const AxisCase& c = GetParam();
  // The target is the origin plus the sight times the focus distance: (1, -8, 2) + 10 * (0, 1, 0)
  // = (1, 2, 2). These values are exact in float, so the checks below can compare with EXPECT_EQ.
  Scene().SetCamera({NUVMathPointf(1.f, -8.f, 2.f), NUVMathDirectionf(0.f, 1.f, 0.f),
                     NUVMathDirectionf(c.up[0], c.up[1], c.up[2]), 10.f});
  NUVRbaTurntableAnimator& a = NewAnimator();
  ASSERT_EQ(a.Bind(), S_OK);
  EXPECT_EQ(a.target.x, 1.f);
  EXPECT_EQ(a.target.y, 2.f);
  EXPECT_EQ(a.target.z, 2.f);
  EXPECT_EQ(a.axis.origin.x, 1.);
  EXPECT_EQ(a.axis.origin.y, 2.);
  EXPECT_EQ(a.axis.origin.z, 2.);
  EXPECT_EQ(a.axis.direction.x, c.axis[0]);
  EXPECT_EQ(a.axis.direction.y, c.axis[1]);
  EXPECT_EQ(a.axis.direction.z, c.axis[2]);

  // The turn keeps the camera's coordinate along the axis and its distance to the axis.
  a.CaptureStart(Scene().Viewpoint(), 10.f, 0.f);
  a.ApplyTime(3.f);
  const NUVMathPointf o = Scene().GetCamera().origin;
  ASSERT_TRUE(std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.z));
  // The offset from the target projected on the axis. At the start the offset is (0, -10, 0), so
  // the expected value is -10 for +Y, 10 for -Y and 0 for the X and Z axes.
  const double along = (o.x - 1.) * c.axis[0] + (o.y - 2.) * c.axis[1] + (o.z - 2.) * c.axis[2];
  const double startAlong = 0. * c.axis[0] + (-10.) * c.axis[1] + 0. * c.axis[2];
  EXPECT_NEAR(along, startAlong, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Geometry, AxisTest, ::testing::ValuesIn(axisCases),
                         [](const auto& info) { return std::string(info.param.name); });

// From (0, -10, 0) looking along +Y at the origin, Z up, a run of 10 s.
const struct PoseCase {
  const char* name;
  // Degrees turned over the whole run; a negative value turns the other way about the axis.
  float signedAngle;
  float time;
  // Percent of the run, truncated and not rounded: 9.99 s of 10 s is 99.9 and gives 99, and 0.034
  // s is 0.34 and gives 0.
  int32_t index;
  // signedAngle * time / 10, for example 360 * 0.034 / 10 = 1.224.
  double degrees;  // turn about +Z expected at that time
} poseCases[] = {
    {"QuarterTurn", 360.f, 2.5f, 25, 90.},
    {"AlmostTheEnd", 360.f, 9.99f, 99, 359.64},
    {"TheEnd", 360.f, 10.f, 100, 360.},
    {"FirstTick", 360.f, 0.034f, 0, 1.224},
    {"NegativeQuarterTurn", -360.f, 2.5f, 25, -90.},
    {"HalfOfNinety", 90.f, 5.f, 50, 45.},
};

class PoseTest : public GeometryTest, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(PoseTest, CameraAndIndexForATime) {
  const PoseCase& c = GetParam();
  NUVRbaTurntableAnimator& a = Captured();
  // Set after the capture on purpose: ApplyTime must use the angle as it stands at the call, not
  // one fixed with the start pose.
  a.signedAngle = c.signedAngle;
  ClearReports();
  const int redraws = Scene().Redraws();

  a.ApplyTime(c.time);
  const nuvtest::Camera camera = Scene().GetCamera();
  const double r = c.degrees * kPi / 180.;
  // The start offset (0, -10, 0) turned by r about +Z. A quarter turn puts the camera at (10, 0,
  // 0) looking along -X, so it still faces the origin.
  EXPECT_XYZ_NEAR(camera.origin, 10. * std::sin(r), -10. * std::cos(r), 0., kPointTolerance);
  EXPECT_XYZ_NEAR(camera.sight, -std::sin(r), std::cos(r), 0., kDirectionTolerance);
  EXPECT_XYZ_NEAR(camera.up, 0., 0., 1., kDirectionTolerance);
  EXPECT_NEAR(camera.focus, 10.f, 1e-5);
  EXPECT_EQ(a.currentTime, c.time);
  EXPECT_EQ(a.GetPercent(), c.index);
  // The capture leaves the index at 0, so a time that still truncates to 0 is no change and gives
  // no report. The redraw checked next happens regardless.
  EXPECT_EQ(Reports(), c.index == 0 ? "" : "index " + std::to_string(c.index));
  EXPECT_EQ(Scene().Redraws(), redraws + 1);
}

INSTANTIATE_TEST_SUITE_P(Geometry, PoseTest, ::testing::ValuesIn(poseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Limits for a run of 10 s. Only the end the animator is moving towards stops the time: forward,
// 12 s becomes 10 s, but -1 s passes through unchanged; backward, it is the other way round.
const struct ClampCase {
  const char* name;
  bool forward;
  float time;
  float expectedTime;
} clampCases[] = {
    {"ForwardBeyondTheEndStopsAtTheEnd", true, 12.f, 10.f},
    {"BackwardBeforeTheBeginningStopsAtIt", false, -1.f, 0.f},
    {"ForwardBeforeTheBeginningIsKept", true, -1.f, -1.f},
    {"BackwardBeyondTheEndIsKept", false, 11.f, 11.f},
};

class ClampTest : public GeometryTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(ClampTest, TimeIsClampedOnlyOnTheSideOfTheDirection) {
  const ClampCase& c = GetParam();
  NUVRbaTurntableAnimator& a = Captured();
  a.SetDirection(c.forward);
  a.ApplyTime(c.time);
  EXPECT_EQ(a.currentTime, c.expectedTime);
}

INSTANTIATE_TEST_SUITE_P(Geometry, ClampTest, ::testing::ValuesIn(clampCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GeometryTest, AnIndexIsReportedOnlyWhenItChanges) {
  NUVRbaTurntableAnimator& a = Captured();
  ClearReports();
  a.ApplyTime(2.5f);
  // 2.55 s is 25.5 percent, which truncates to the 25 already reported, so this call adds nothing.
  a.ApplyTime(2.55f);
  a.ApplyTime(2.6f);
  EXPECT_EQ(Reports(), "index 25, index 26");
}

TEST_F(GeometryTest, WithoutPlayerTheIndexStillChanges) {
  NUVRbaTurntableAnimator& a = Captured();
  // Only the report depends on the player; the stored index has to follow the time either way.
  Scene().SetPlayerMode(nuvtest::TestScene::PlayerMode::None);
  a.ApplyTime(5.f);
  EXPECT_EQ(a.GetPercent(), 50);
  EXPECT_EQ(Reports(), "");
}

// The index is truncated from the single-precision ratio: 11 % of a 3 s run is 0.33 s, whose
// ratio to 3 s falls just below 0.11.
TEST_F(GeometryTest, IndexComesFromTheRatioThenTimesHundred) {
  NUVRbaTurntableAnimator& a = Captured(3.f);
  ClearReports();
  a.SeekPercent(11);
  EXPECT_EQ(a.GetPercent(), 10);
  // 12 % is 0.36 s, and here the ratio to 3 s does not fall short, so the index matches the
  // request.
  a.SeekPercent(12);
  EXPECT_EQ(a.GetPercent(), 12);
  EXPECT_EQ(Reports(), "index 10, index 12");
}

TEST_F(GeometryTest, CaptureTakesTheStartPoseAndAtTimeZeroReportsNothing) {
  Scene().SetCamera({NUVMathPointf(3.f, -4.f, 5.f), NUVMathDirectionf(0.f, 1.f, 0.f),
                     NUVMathDirectionf(0.f, 0.f, 1.f), 4.f});
  NUVRbaTurntableAnimator& a = NewAnimator();
  ASSERT_EQ(a.Bind(), S_OK);
  // A stale index, set after Bind because Bind resets it too. It shows that CaptureStart itself
  // puts the index back to 0, and that this change from 40 to 0 is not reported.
  a.percent = 40;
  ClearReports();
  a.CaptureStart(Scene().Viewpoint(), 7.f, 0.f);
  EXPECT_EQ(a.startOrigin.x, 3.f);
  EXPECT_EQ(a.startOrigin.y, -4.f);
  EXPECT_EQ(a.startOrigin.z, 5.f);
  EXPECT_EQ(a.startUp.z, 1.);
  EXPECT_EQ(a.runDuration, 7.f);
  EXPECT_EQ(a.GetPercent(), 0);
  EXPECT_EQ(Reports(), "");
}

// Every pose is computed from the start pose: the same time gives the same camera, bit for bit,
// whatever came between.
TEST_F(GeometryTest, PosesDoNotDependOnThePosesBefore) {
  NUVRbaTurntableAnimator& a = Captured();
  a.ApplyTime(3.3f);
  const nuvtest::Camera once = Scene().GetCamera();
  // Walks the whole run from 0.01 s to 10 s. If each pose were built on the last, rounding errors
  // would add up here and break the exact comparisons below.
  for (int i = 1; i <= 1000; ++i) a.ApplyTime(static_cast<float>(i) * 0.01f);
  a.ApplyTime(3.3f);
  const nuvtest::Camera again = Scene().GetCamera();
  EXPECT_EQ(once.origin.x, again.origin.x);
  EXPECT_EQ(once.origin.y, again.origin.y);
  EXPECT_EQ(once.origin.z, again.origin.z);
  EXPECT_EQ(once.up.x, again.up.x);
  EXPECT_EQ(once.up.y, again.up.y);
  EXPECT_EQ(once.sight.x, again.sight.x);
}

// A camera standing on its own target: it stays where it is and turns on the spot.
TEST_F(GeometryTest, ZeroFocusDistanceTurnsTheSightLikeTheUpDirection) {
  Scene().SetCamera({NUVMathPointf(1.f, 2.f, 3.f), NUVMathDirectionf(0.f, 1.f, 0.f),
                     NUVMathDirectionf(0.f, 0.f, 1.f), 0.f});
  // With focus 0 the target equals the origin, so target minus origin is a zero vector and gives
  // no sight direction. The sight has to be rotated itself: a quarter turn about +Z takes +Y to
  // -X.
  NUVRbaTurntableAnimator& a = Captured();
  a.ApplyTime(2.5f);
  const nuvtest::Camera camera = Scene().GetCamera();
  EXPECT_EQ(camera.origin.x, 1.f);
  EXPECT_EQ(camera.origin.y, 2.f);
  EXPECT_EQ(camera.origin.z, 3.f);
  EXPECT_XYZ_NEAR(camera.sight, -1., 0., 0., kDirectionTolerance);
  EXPECT_XYZ_NEAR(camera.up, 0., 0., 1., kDirectionTolerance);
  EXPECT_EQ(camera.focus, 0.f);
}

TEST_F(GeometryTest, UnboundApplyTimeDoesNothing) {
  NUVRbaTurntableAnimator& a = NewAnimator();
  a.ApplyTime(5.f);
  EXPECT_EQ(a.currentTime, 0.f);
  EXPECT_EQ(a.GetPercent(), 0);
  EXPECT_EQ(Scene().Redraws(), 0);
}

TEST_F(GeometryTest, BindTwiceKeepsOneSubscriptionAndOneCopy) {
  NUVRbaTurntableAnimator& a = Captured();
  a.ApplyTime(4.f);
  ASSERT_NE(a.savedViewpoint, nullptr);
  const NUVCallbackId subscription = a.viewerDestroyedCallbackId;

  // Binding again to the same viewer keeps the subscription but clears the time, duration and
  // index, so a new CaptureStart is needed before the next run.
  EXPECT_EQ(a.Bind(), S_OK);
  EXPECT_EQ(a.viewerDestroyedCallbackId, subscription);
  EXPECT_EQ(ViewerSubscriptions(NUVVizViewer::VIEWER_DESTROYED()), 1);
  EXPECT_NE(a.savedViewpoint, nullptr);
  EXPECT_EQ(a.currentTime, 0.f);
  EXPECT_EQ(a.runDuration, 0.f);
  EXPECT_EQ(a.GetPercent(), 0);
  EXPECT_EQ(a.endEventCount, 0);
  // The copy is the camera at the second Bind (turned by 144 degrees).
  EXPECT_NEAR(a.savedViewpoint->GetOrigin().x, Scene().GetCamera().origin.x, 1e-6);
}

TEST_F(GeometryTest, BindKeepsTheCameraAndTheSavedCopyIsIndependent) {
  NUVRbaTurntableAnimator& a = NewAnimator();
  ASSERT_EQ(a.Bind(), S_OK);
  EXPECT_EQ(Scene().GetCamera().origin.y, -10.f);
  Scene().SetCamera({NUVMathPointf(5.f, 5.f, 5.f), NUVMathDirectionf(0.f, 0.f, -1.f),
                     NUVMathDirectionf(0.f, 1.f, 0.f), 5.f});
  EXPECT_EQ(a.savedViewpoint->GetOrigin().y, -10.f);
}

TEST_F(GeometryTest, BindFailsWithoutViewpointAndKeepsTheCopy) {
  NUVRbaTurntableAnimator& a = NewAnimator();
  ASSERT_EQ(a.Bind(), S_OK);
  NUV3DViewpoint* saved = a.savedViewpoint;
  NUVViewerAccess::SetMain3DViewpoint(*Scene().Viewer(), nullptr);
  // The viewer is still the bound one, so a failed Bind leaves the earlier copy and subscription
  // in place. Compare BindingAWindowWithoutViewerLeavesTheBoundOne, where the window changes and
  // both are given up.
  EXPECT_EQ(a.Bind(), E_FAIL);
  EXPECT_EQ(a.savedViewpoint, saved);
  EXPECT_EQ(a.viewer, Scene().Viewer());
  EXPECT_EQ(ViewerSubscriptions(NUVVizViewer::VIEWER_DESTROYED()), 1);
}

TEST_F(GeometryTest, BindFailsWithoutLayoutOrViewer) {
  Scene().SetLayoutCurrent(false);
  NUVRbaTurntableAnimator& a = NewAnimator();
  EXPECT_EQ(a.Bind(), E_FAIL);
  EXPECT_EQ(a.frameWindow, nullptr);
  EXPECT_EQ(a.viewer, nullptr);

  // A viewer that is found but shows no camera is not kept: nothing observes its end.
  Scene().SetLayoutCurrent(true);
  NUVViewerAccess::SetMain3DViewpoint(*Scene().Viewer(), nullptr);
  EXPECT_EQ(a.Bind(), E_FAIL);
  // The window is remembered even though Bind fails, while the viewer is stored only once a
  // viewpoint has been found.
  EXPECT_EQ(a.frameWindow, Scene().Window());
  EXPECT_EQ(a.viewer, nullptr);
  EXPECT_EQ(a.savedViewpoint, nullptr);
  EXPECT_EQ(ViewerSubscriptions(), 0);
}

TEST_F(GeometryTest, WithoutCurrentLayoutTheEarlierWindowIsUsed) {
  NUVRbaTurntableAnimator& a = NewAnimator();
  ASSERT_EQ(a.Bind(), S_OK);
  a.Stop();
  Scene().SetLayoutCurrent(false);
  // Bind falls back on the window stored by the first Bind. In the test above no window had been
  // stored, so the same situation gave E_FAIL.
  EXPECT_EQ(a.Bind(), S_OK);
  EXPECT_EQ(a.frameWindow, Scene().Window());
  EXPECT_EQ(a.viewer, Scene().Viewer());
}

// Binding another viewer gives back everything held on the first one, so the end of either
// viewer is handled.
TEST_F(GeometryTest, BindingAnotherViewerLeavesTheFirstOne) {
  NUVRbaTurntableAnimator& a = Running();
  AdvanceTicks(10);
  auto other = std::make_unique<nuvtest::TestScene>();  // now the current layout
  ASSERT_EQ(a.Bind(), S_OK);
  EXPECT_EQ(a.viewer, other->Viewer());
  // ViewerSubscriptions() looks at the fixture's own scene, the first viewer; the second one is
  // counted through its callback manager below.
  EXPECT_EQ(ViewerSubscriptions(), 0);
  EXPECT_FALSE(TimeOutPending(a));
  EXPECT_EQ(other->Viewer()->GetCallbackManager()->CountCallbacks(), 1);

  // The animator no longer observes this viewer, so its end must not disturb the new binding. The
  // end of the second viewer, below, must clear it.
  Scene().DestroyViewer();
  EXPECT_EQ(a.viewer, other->Viewer());
  other->DestroyViewer();
  EXPECT_EQ(a.viewer, nullptr);
  EXPECT_EQ(a.viewerDestroyedCallbackId, 0);
  other.reset();
  EXPECT_EQ(a.Stop(), E_FAIL);
}

TEST_F(GeometryTest, BindingAWindowWithoutViewerLeavesTheBoundOne) {
  NUVRbaTurntableAnimator& a = Running();
  AdvanceTicks(10);
  auto other = std::make_unique<nuvtest::TestScene>();
  other->DestroyViewer();
  // The old viewer is released although the new window offers none: subscription, saved copy and
  // running clock all go, and the animator ends up unbound.
  EXPECT_EQ(a.Bind(), E_FAIL);
  EXPECT_EQ(a.viewer, nullptr);
  EXPECT_EQ(a.savedViewpoint, nullptr);
  EXPECT_EQ(a.viewerDestroyedCallbackId, 0);
  EXPECT_TRUE(ClockIdle(a));
  EXPECT_EQ(ViewerSubscriptions(), 0);

  // Back on the first window, the animator binds and observes it again.
  other.reset();
  // The second scene had taken over as the current layout, so the first one has to be made current
  // again before Bind can find it.
  Scene().SetLayoutCurrent(true);
  ASSERT_EQ(a.Bind(), S_OK);
  EXPECT_EQ(ViewerSubscriptions(NUVVizViewer::VIEWER_DESTROYED()), 1);
  // Ending the viewer shows that the new subscription really reaches the animator, beyond being
  // counted.
  Scene().DestroyViewer();
  EXPECT_EQ(a.viewer, nullptr);
}

}  // namespace
}  // namespace engine

/*
 * Checks how a viewer lives and dies: who holds it, when its destroyed event goes out, and what
 * subscribers may do to it from inside a dispatch. The fixture gives the window the sole reference
 * to a probe viewer, so a test ends the viewer through the window and reads the outcome from a
 * flag. Two records are kept side by side, the events the viewer dispatched and those the
 * subscriber received. Once the flag is set, the fixture's viewer pointer dangles and must not be
 * dereferenced.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostPlatform/viewer/NUVFrmWindowAccess.h"
#include "HostPlatform/viewer/NUVViewerAccess.h"
#include "NUV3DViewpoint.h"
#include "NUVCallbackManager.h"
#include "NUVFrmWindow.h"
#include "NUVVizViewer.h"
#include "Subscriber.h"

namespace {

// Held as std::string so that comparing them with the event names compares text and not addresses.
const std::string kDestroyed = "VIEWER_DESTROYED";
const std::string kEnd = "VIEWER_END_VIEWPOINT_ANIMATION";

// A viewer that says when it is gone.
class ProbeViewer : public NUVVizViewer {
 public:
  explicit ProbeViewer(bool* gone) : gone_(gone) {}

 protected:
  // Runs before the base class destructors, so the flag is already set when a base destructor
  // announces the end.
  ~ProbeViewer() override { *gone_ = true; }

 private:
  // Not owned; the flag must outlive the viewer, which writes to it while being destroyed.
  bool* gone_;
};

// A window holding a probe viewer (the window's reference is the only one) and a subscriber.
class ViewerTest : public testing::Test {
 protected:
  void SetUp() override {
    window = new NUVFrmWindow;
    subscriber = new Subscriber;
    viewer = new ProbeViewer(&gone);
    ASSERT_TRUE(window && subscriber && viewer);
    NUVFrmWindowAccess::SetViewer(*window, viewer);
    // Gives up the reference that came with new, leaving the window's. From here on the member is
    // a borrowed pointer.
    viewer->Release();
    // The observer captures the fixture, so the viewer must not dispatch after the fixture is
    // gone.
    NUVViewerAccess::SetDispatchObserver(
        *viewer, [this](NUVViewer&, const char* name) { dispatched.emplace_back(name); });
  }
  // A viewer still held by the window may end here, and that writes to the flag and to the
  // dispatch record. The release therefore belongs in TearDown, while those members still exist.
  void TearDown() override {
    subscriber->Release();
    window->Release();
  }

  NUVFrmWindow* window = nullptr;
  Subscriber* subscriber = nullptr;
  ProbeViewer* viewer = nullptr;
  bool gone = false;
  std::vector<std::string> dispatched;
};

TEST(VizViewer, EventNames) {
  EXPECT_EQ(NUVVizViewer::VIEWER_DESTROYED(), kDestroyed);
  EXPECT_EQ(NUVVizViewer::VIEWER_END_VIEWPOINT_ANIMATION(), kEnd);
}

TEST_F(ViewerTest, HasAMainViewpointAndAManagerOfItsOwn) {
  NUV3DViewpoint* main = viewer->GetMain3DViewpoint();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->GetFocusDistance(), 10.f);
  EXPECT_EQ(viewer->GetMain3DViewpoint(), main);  // the same camera every time
  ASSERT_NE(viewer->GetCallbackManager(), nullptr);
  // Code that knows the viewer only as an NUVCommand must reach the same manager, or its callbacks
  // would be registered where no viewer event is dispatched.
  EXPECT_EQ(static_cast<NUVCommand*>(viewer)->GetCallbackManager(), viewer->GetCallbackManager());

  NUVViewerAccess::SetMain3DViewpoint(*viewer, nullptr);
  EXPECT_EQ(viewer->GetMain3DViewpoint(), nullptr);
  NUV3DViewpoint* other = new NUV3DViewpoint;
  NUVViewerAccess::SetMain3DViewpoint(*viewer, other);
  EXPECT_EQ(viewer->GetMain3DViewpoint(), other);
  // One reference is the test's from new and the other is the viewer's; the Release below drops
  // the test's and leaves the camera to the viewer.
  EXPECT_EQ(other->GetReferenceCount(), 2u);
  other->Release();
}

TEST_F(ViewerTest, RedrawCountsAndCallsTheRenderHook) {
  std::vector<int> rendered;
  // The count is raised before the hook runs, so the hook of the first redraw already reads 1.
  NUVViewerAccess::SetRenderHook(*viewer, [&rendered](NUVViewer& v) {
    rendered.push_back(NUVViewerAccess::GetRedrawCount(v));
  });
  viewer->Redraw();
  viewer->Redraw();
  EXPECT_EQ(rendered, (std::vector<int>{1, 2}));
  NUVViewerAccess::SetRenderHook(*viewer, [&rendered](NUVViewer& v) {
    rendered.push_back(-1);
    // This replaces the callable while it is still executing, so the viewer has to keep it alive
    // until the call returns.
    NUVViewerAccess::SetRenderHook(v, nullptr);  // a hook may drop itself
  });
  viewer->Redraw();
  viewer->Redraw();
  EXPECT_EQ(rendered, (std::vector<int>{1, 2, -1}));
  // The last redraw had no hook to call but is counted all the same.
  EXPECT_EQ(NUVViewerAccess::GetRedrawCount(*viewer), 4);
}

TEST_F(ViewerTest, DispatchObserverSeesEveryDispatchBeforeTheSubscribers) {
  subscriber->Subscribe(viewer, NUVVizViewer::VIEWER_END_VIEWPOINT_ANIMATION());
  // The observer has already added its entry when the subscriber runs; a size of 0 would mean the
  // order was reversed.
  subscriber->action = [this](NUVCallbackId) { EXPECT_EQ(dispatched.size(), 1u); };
  viewer->GetCallbackManager()->DispatchCallbacks(NUVVizViewer::VIEWER_END_VIEWPOINT_ANIMATION(),
                                                  nullptr, nullptr);
  // Nobody subscribed to this name, yet the observer must still see it.
  viewer->GetCallbackManager()->DispatchCallbacks("OTHER", nullptr, nullptr);
  EXPECT_EQ(dispatched, (std::vector<std::string>{kEnd, "OTHER"}));
  EXPECT_EQ(subscriber->received, (std::vector<std::string>{kEnd}));
}

// The destroyed event comes while the viewer still takes RemoveCallback; the window lets go of
// it only afterwards.
TEST_F(ViewerTest, DestroyedEventArrivesWhileRemoveCallbackStillWorks) {
  const NUVCallbackId id = subscriber->Subscribe(viewer, NUVVizViewer::VIEWER_DESTROYED());
  ASSERT_NE(id, 0);
  // Stays -1 if the handler never runs, which keeps that case apart from a count of 0.
  int left = -1;
  subscriber->action = [&](NUVCallbackId received) {
    EXPECT_EQ(received, id);
    EXPECT_FALSE(gone);
    EXPECT_EQ(window->GetViewer(), viewer);
    // Removes the callback that is being called at this moment; the count read next must already
    // leave it out.
    subscriber->RemoveCallback(viewer, received);
    left = viewer->GetCallbackManager()->CountCallbacks(NUVVizViewer::VIEWER_DESTROYED());
  };
  NUVFrmWindowAccess::DestroyViewer(*window);
  EXPECT_EQ(subscriber->received, (std::vector<std::string>{kDestroyed}));
  // The event carries the viewer as an NUVViewer pointer, so the comparison goes through the same
  // base before it becomes void.
  EXPECT_EQ(subscriber->lastPublisherData, static_cast<void*>(static_cast<NUVViewer*>(viewer)));
  EXPECT_EQ(left, 0);
  EXPECT_TRUE(gone);
  EXPECT_EQ(window->GetViewer(), nullptr);
  EXPECT_EQ(dispatched, (std::vector<std::string>{kDestroyed}));
  NUVFrmWindowAccess::DestroyViewer(*window);  // nothing left to destroy
  EXPECT_EQ(subscriber->received.size(), 1u);
}

// A subscriber of the end event destroys the viewer that is dispatching it.
TEST_F(ViewerTest, ViewerDestroyedInsideItsOwnDispatch) {
  Subscriber* later = new Subscriber;
  subscriber->Subscribe(viewer, NUVVizViewer::VIEWER_END_VIEWPOINT_ANIMATION());
  subscriber->Subscribe(viewer, NUVVizViewer::VIEWER_DESTROYED());
  // Subscribed after the first subscriber, so its turn for the end event comes once the viewer has
  // been destroyed.
  later->Subscribe(viewer, NUVVizViewer::VIEWER_END_VIEWPOINT_ANIMATION());
  subscriber->action = [this](NUVCallbackId) {
    // Destroying the viewer re-enters this action with the destroyed event. By then two events are
    // recorded, so the condition is false and the destruction is not started again.
    if (subscriber->received.size() == 1) NUVFrmWindowAccess::DestroyViewer(*window);
  };
  // The dispatch has to notice on return from the first subscriber that its viewer is gone, and
  // stop without touching the remaining callbacks.
  viewer->GetCallbackManager()->DispatchCallbacks(NUVVizViewer::VIEWER_END_VIEWPOINT_ANIMATION(),
                                                  nullptr, nullptr);
  EXPECT_TRUE(gone);
  EXPECT_EQ(window->GetViewer(), nullptr);
  EXPECT_EQ(subscriber->received, (std::vector<std::string>{kEnd, kDestroyed}));
  EXPECT_TRUE(later->received.empty());  // its publisher was gone before its turn
  later->Release();
}

TEST_F(ViewerTest, DestroyingAgainFromTheDestroyedEventAnnouncesOnce) {
  subscriber->Subscribe(viewer, NUVVizViewer::VIEWER_DESTROYED());
  subscriber->action = [this](NUVCallbackId) {
    // The window still has its viewer during the event, so this is a true nested call; it must
    // neither announce again nor free the viewer under the outer call.
    NUVFrmWindowAccess::DestroyViewer(*window);
    EXPECT_FALSE(gone);  // the outer destruction still holds it
  };
  NUVFrmWindowAccess::DestroyViewer(*window);
  EXPECT_TRUE(gone);
  EXPECT_EQ(subscriber->received, (std::vector<std::string>{kDestroyed}));
}

// A viewer whose last reference goes without DestroyViewer still announces its end, and a
// subscriber taking and dropping a handle on it then does not destroy it twice.
TEST_F(ViewerTest, ReleasedViewerAnnouncesItsEndToo) {
  subscriber->Subscribe(viewer, NUVVizViewer::VIEWER_DESTROYED());
  NUVViewer* base = viewer;  // the probe part is gone by the time the event comes
  subscriber->action = [this, base](NUVCallbackId id) {
    // The handle raises and drops the reference count of a viewer already being destroyed. Falling
    // back to zero here must not start a second destruction.
    NUVBaseUnknown_var handle(base);
    subscriber->RemoveCallback(base, id);
  };
  // Drops the window's reference, which is the last one, without going through DestroyViewer.
  NUVFrmWindowAccess::SetViewer(*window, nullptr);
  EXPECT_TRUE(gone);
  EXPECT_EQ(subscriber->received, (std::vector<std::string>{kDestroyed}));
}

TEST_F(ViewerTest, ReplacedViewerStillReferencedLivesOn) {
  // This second reference, held by the test, is what keeps the old viewer alive when the window
  // replaces it.
  viewer->AddRef();
  NUVVizViewer* created = NUVFrmWindowAccess::CreateViewer(*window);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(window->GetViewer(), created);
  // The test gets a borrowed pointer and must not release it.
  EXPECT_EQ(created->GetReferenceCount(), 1u);  // the window's
  EXPECT_FALSE(gone);
  // Being replaced is not being destroyed, so no end is announced while someone still holds the
  // viewer.
  EXPECT_FALSE(NUVViewerAccess::WasAnnouncedDestroyed(*viewer));
  viewer->Release();
  EXPECT_TRUE(gone);
}

}  // namespace

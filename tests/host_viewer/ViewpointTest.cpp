/*
 * Checks the camera values of a viewpoint and when its observer is told of a change. Each test
 * starts with a new heap viewpoint whose observer adds every event to a list, then changes the
 * camera through the viewpoint's own methods or through NUVViewpointAccess and reads the list.
 * Assignment and a finished update with notify are each expected to report once, while copying,
 * setters inside an open update and SetCamera report nothing. The fixture owns one reference,
 * which also lets a test see what happens when the last one goes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "HostPlatform/viewer/NUVViewpointAccess.h"
#include "NUV3DViewpoint.h"

namespace {

using Event = NUVViewpointAccess::Event;

// Values are copied at the moment of the call, so a test can tell whether the observer ran before
// or after the change.
struct Seen {
  Event event;
  NUVMathPointf origin;
  float focus;
};

// A heap viewpoint with a recording observer.
class ViewpointTest : public testing::Test {
 protected:
  void SetUp() override {
    vp = new NUV3DViewpoint;
    ASSERT_NE(vp, nullptr);
    NUVViewpointAccess::SetObserver(*vp, [this](const NUV3DViewpoint& v, Event e) {
      seen.push_back({e, v.GetOrigin(), v.GetFocusDistance()});
    });
  }
  void TearDown() override {
    // Null when a test's observer has already released the viewpoint, which must not happen twice.
    if (vp) vp->Release();
  }

  static void SetSample(NUV3DViewpoint& v) {
    NUVViewpointAccess::SetCamera(v, NUVMathPointf(1.f, 2.f, 3.f),
                                  NUVMathDirectionf(0.f, 0.f, -1.f),
                                  NUVMathDirectionf(0.f, 1.f, 0.f), 4.5f);
  }
  static void ExpectSample(const NUV3DViewpoint& v) {
    EXPECT_EQ(v.GetOrigin().x, 1.f);
    EXPECT_EQ(v.GetOrigin().y, 2.f);
    EXPECT_EQ(v.GetOrigin().z, 3.f);
    EXPECT_EQ(v.GetSightDirection().z, -1.f);
    EXPECT_EQ(v.GetUpDirection().y, 1.f);
    EXPECT_EQ(v.GetFocusDistance(), 4.5f);
    // The target is the origin plus sight direction times focus distance: 3 + (-1 * 4.5) = -1.5.
    EXPECT_EQ(v.GetTarget().z, -1.5f);
  }

  NUV3DViewpoint* vp = nullptr;
  std::vector<Seen> seen;
};

TEST_F(ViewpointTest, NewViewpointLooksAtTheOriginFromMinusY) {
  EXPECT_EQ(vp->GetOrigin().y, -10.f);
  EXPECT_EQ(vp->GetSightDirection().y, 1.f);
  EXPECT_EQ(vp->GetUpDirection().z, 1.f);
  EXPECT_EQ(vp->GetFocusDistance(), 10.f);
  const NUVMathPointf target = vp->GetTarget();
  EXPECT_EQ(target.x, 0.f);
  EXPECT_EQ(target.y, 0.f);
  EXPECT_EQ(target.z, 0.f);
}

TEST_F(ViewpointTest, CopyCarriesTheWholeCameraButNotTheObserver) {
  SetSample(*vp);
  NUV3DViewpoint* copy = new NUV3DViewpoint(*vp);
  ASSERT_NE(copy, nullptr);
  ExpectSample(*copy);
  EXPECT_EQ(copy->GetReferenceCount(), 1u);
  EXPECT_FALSE(NUVViewpointAccess::HasObserver(*copy));
  EXPECT_TRUE(seen.empty());  // copying tells nobody

  copy->BeginModification();
  copy->SetFocusDistance(1.f);
  copy->EndModification(1);
  EXPECT_TRUE(seen.empty());  // the copy's updates are its own
  EXPECT_EQ(vp->GetFocusDistance(), 4.5f);
  copy->Release();
}

TEST_F(ViewpointTest, AssignmentCarriesTheWholeCameraAndTellsTheTarget) {
  NUV3DViewpoint* saved = new NUV3DViewpoint;
  ASSERT_NE(saved, nullptr);
  SetSample(*saved);
  std::vector<Event> savedSeen;
  NUVViewpointAccess::SetObserver(
      *saved, [&savedSeen](const NUV3DViewpoint&, Event e) { savedSeen.push_back(e); });

  *vp = *saved;
  ExpectSample(*vp);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].event, Event::Assigned);
  EXPECT_EQ(seen[0].origin.x, 1.f);  // told after the change
  EXPECT_TRUE(savedSeen.empty());
  EXPECT_EQ(vp->GetReferenceCount(), 1u);  // identity and count stay
  EXPECT_TRUE(NUVViewpointAccess::HasObserver(*vp));
  saved->Release();
}

TEST_F(ViewpointTest, SetTargetSetsTheFocusDistanceOnly) {
  NUVViewpointAccess::SetCamera(*vp, NUVMathPointf(1.f, 2.f, 3.f), NUVMathDirectionf(0.f, 1.f, 0.f),
                                NUVMathDirectionf(0.f, 0.f, 1.f), 1.f);
  // The distance from (1, 2, 3) to (4, 6, 3) is sqrt(9 + 16) = 5. The sight direction stays +y, so
  // the resulting target lies at y = 2 + 5 = 7, not at the 6 passed in.
  vp->SetTarget(NUVMathPointf(4.f, 6.f, 3.f));
  EXPECT_EQ(vp->GetFocusDistance(), 5.f);
  EXPECT_EQ(vp->GetSightDirection().y, 1.f);  // not turned towards the target
  EXPECT_EQ(vp->GetTarget().y, 7.f);
  vp->SetTarget(vp->GetOrigin());
  EXPECT_EQ(vp->GetFocusDistance(), 0.f);
}

TEST_F(ViewpointTest, UpdateInTheTurntableOrderLooksAtTheTarget) {
  const NUVMathPointf origin(10.f, 0.f, 0.f);
  const NUVMathPointf target(0.f, 0.f, 0.f);
  vp->BeginModification();
  EXPECT_TRUE(NUVViewpointAccess::IsModifying(*vp));
  // SetTarget measures from the current origin, so the origin has to be set before it, and the
  // direction is set separately because SetTarget does not turn the camera. Here 10 units along -x
  // lead from x = 10 back to 0.
  vp->SetOrigin(origin);
  vp->SetSightDirectionAs(NUVMathDirectionf(target - origin));
  vp->SetTarget(target);
  vp->SetUpDirection(NUVMathDirectionf(0.f, 0.f, 1.f));
  EXPECT_TRUE(seen.empty());
  vp->EndModification(1);
  EXPECT_FALSE(NUVViewpointAccess::IsModifying(*vp));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].event, Event::Modified);
  EXPECT_EQ(seen[0].origin.x, 10.f);
  EXPECT_EQ(seen[0].focus, 10.f);
  EXPECT_EQ(vp->GetTarget().x, 0.f);
  EXPECT_EQ(vp->GetSightDirection().x, -1.f);
}

TEST_F(ViewpointTest, OnlyEndModificationWithNotifyTellsTheObserver) {
  vp->BeginModification();
  vp->SetOrigin(NUVMathPointf(1.f, 1.f, 1.f));
  vp->EndModification(0);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(vp->GetOrigin().x, 1.f);

  // Nested updates are one update: told once, when the outer one ends.
  vp->BeginModification();
  vp->BeginModification();
  // The inner end asks for notify and the outer one does not, yet one report is expected: the
  // request is kept until the outermost end.
  vp->EndModification(1);
  EXPECT_TRUE(seen.empty());
  vp->EndModification(0);
  EXPECT_EQ(seen.size(), 1u);

  NUVViewpointAccess::SetCamera(*vp, NUVMathPointf(), NUVMathDirectionf(1.f, 0.f, 0.f),
                                NUVMathDirectionf(0.f, 0.f, 1.f), 2.f);
  EXPECT_EQ(seen.size(), 1u);  // the host's own setting is silent
  NUVViewpointAccess::ClearObserver(*vp);
  // An end without a matching begin still reaches an observer, as the last test counts on, so the
  // silence here comes from the clearing.
  vp->EndModification(1);
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ViewpointTest, NullDirectionsLeaveTheCameraAsItWas) {
  const NUVMathDirectionf null(0.f, 0.f, 0.f);
  ASSERT_TRUE(null.IsNull());
  vp->SetSightDirectionAs(null);
  vp->SetUpDirection(null);
  // With null directions SetCamera still takes the origin and the focus distance; only the two
  // directions keep their starting values.
  NUVViewpointAccess::SetCamera(*vp, NUVMathPointf(0.f, 0.f, 5.f), null, null, 3.f);
  EXPECT_EQ(vp->GetSightDirection().y, 1.f);
  EXPECT_EQ(vp->GetUpDirection().z, 1.f);
  EXPECT_EQ(vp->GetOrigin().z, 5.f);
  EXPECT_EQ(vp->GetFocusDistance(), 3.f);
}

// The host's observer may drop itself, or the viewpoint, from inside a notification.
TEST_F(ViewpointTest, ObserverMayClearItselfOrReleaseTheViewpoint) {
  int calls = 0;
  NUVViewpointAccess::SetObserver(*vp, [&calls](const NUV3DViewpoint& v, Event) {
    ++calls;
    NUVViewpointAccess::ClearObserver(const_cast<NUV3DViewpoint&>(v));
  });
  vp->EndModification(1);
  vp->EndModification(1);
  EXPECT_EQ(calls, 1);

  NUVViewpointAccess::SetObserver(*vp, [this, &calls](const NUV3DViewpoint&, Event) {
    ++calls;
    NUV3DViewpoint* v = vp;
    // Cleared before the release so that TearDown does not release it again. This is the last
    // reference, so the viewpoint ends while its own assignment is still running.
    vp = nullptr;
    v->Release();
  });
  NUV3DViewpoint* other = new NUV3DViewpoint;
  ASSERT_NE(other, nullptr);
  *vp = *other;
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(vp, nullptr);
  other->Release();
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "HostPlatform/testing/NUVTestScene.h"
#include "HostPlatform/viewer/NUVFrmLayoutAccess.h"
#include "HostPlatform/viewer/NUVViewerAccess.h"
#include "HostPlatform/viewer/NUVViewpointAccess.h"
#include "NUVCallbackManager.h"
#include "NUVIMavletPlayerUI.h"

// Every global allocation of this program is counted, so that a test can tell whether a stretch
// of code allocated at all. The replaced operators pair malloc with free themselves, which GCC
// takes for a new released with free once it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
long allocations = 0;
}

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

// What one tick of the turntable does to the platform: read the camera, write it in one
// update, redraw, raise the end event and look for the player. The host's observers are set
// (that may allocate); the tick itself must not.
TEST(TickAllocation, CameraUpdateRedrawDispatchAndPlayerLookupDoNotAllocate) {
  int modified = 0, rendered = 0, dispatched = 0;  // outlive the scene: its end dispatches
  nuvtest::TestScene scene;
  NUV3DViewpoint& vp = *scene.Viewpoint();
  NUVViewpointAccess::SetObserver(
      vp, [&modified](const NUV3DViewpoint&, NUVViewpointAccess::Event) { ++modified; });
  NUVViewerAccess::SetRenderHook(*scene.Viewer(), [&rendered](NUVViewer&) { ++rendered; });
  NUVViewerAccess::SetDispatchObserver(*scene.Viewer(),
                                       [&dispatched](NUVViewer&, const char*) { ++dispatched; });

  const long before = allocations;
  for (int tick = 0; tick < 100; ++tick) {
    NUVFrmWindow* window = NUVFrmLayout::GetCurrentLayout()->GetCurrentWindow();
    NUVViewer* viewer = window->GetViewer();
    NUV3DViewpoint* camera = viewer->GetMain3DViewpoint();
    const NUVMathPointf origin = camera->GetOrigin();
    const NUVMathPointf target = camera->GetTarget();
    camera->BeginModification();
    camera->SetOrigin(NUVMathPointf(origin.x + 0.01f, origin.y, origin.z));
    camera->SetSightDirectionAs(NUVMathDirectionf(target - camera->GetOrigin()));
    camera->SetTarget(target);
    camera->SetUpDirection(camera->GetUpDirection());
    camera->EndModification(1);
    viewer->Redraw();
    viewer->GetCallbackManager()->DispatchCallbacks(NUVVizViewer::VIEWER_END_VIEWPOINT_ANIMATION(),
                                                    nullptr, nullptr);
    NUVIMavletPlayerUI_var player(window);
    EXPECT_TRUE(player);
  }
  EXPECT_EQ(allocations - before, 0);
  EXPECT_EQ(modified, 100);
  EXPECT_EQ(rendered, 100);
  EXPECT_EQ(dispatched, 100);
}

}  // namespace

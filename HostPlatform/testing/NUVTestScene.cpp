/*
 * Builds a layout, window, viewer and recording player, wires them together through the access
 * classes and takes them apart again. The scene releases layout, window and player itself, whereas
 * the viewer is created and destroyed through the window. Camera calls look up the viewer's main
 * viewpoint afresh, so they depend on the viewer still being there.
 */
#include "HostPlatform/testing/NUVTestScene.h"

#include <new>

#include "HostPlatform/viewer/NUVFrmLayoutAccess.h"
#include "HostPlatform/viewer/NUVFrmWindowAccess.h"
#include "HostPlatform/viewer/NUVViewerAccess.h"
#include "HostPlatform/viewer/NUVViewpointAccess.h"

namespace nuvtest {

Camera DefaultCamera() {
  return Camera{NUVMathPointf(0.f, -10.f, 0.f), NUVMathDirectionf(0.f, 1.f, 0.f),
                NUVMathDirectionf(0.f, 0.f, 1.f), 10.f};
}

namespace {

// The class allocator answers null instead of throwing; a scene cannot do without its parts.
template <class T>
T* Made(T* object) {
  if (!object) throw std::bad_alloc();
  return object;
}

}  // namespace

TestScene::TestScene(const Camera& start) {
  layout_ = Made(new NUVFrmLayout);
  window_ = Made(new NUVFrmWindow);
  player_ = Made(new RecordingPlayerUI);
  viewer_ = Made(NUVFrmWindowAccess::CreateViewer(*window_));
  NUVFrmLayoutAccess::SetCurrentWindow(*layout_, window_);
  NUVFrmWindowAccess::SetPlayerUI(*window_, player_);
  // Needs viewer_, set above: without a viewpoint SetCamera does nothing and `start` would be
  // lost.
  SetCamera(start);
  // Comes last, so the layout becomes current with its window, player and camera in place.
  NUVFrmLayoutAccess::SetCurrentLayout(layout_);
}

TestScene::~TestScene() {
  // Another layout may have been made current since; that one is left alone.
  if (NUVFrmLayout::GetCurrentLayout() == layout_) NUVFrmLayoutAccess::SetCurrentLayout(nullptr);
  // Works through window_, so it must run before the window is released. It does nothing if the
  // viewer is already gone.
  DestroyViewer();
  NUVFrmWindowAccess::SetPlayerUI(*window_, nullptr);
  window_->Release();
  layout_->Release();
  player_->Release();
}

NUV3DViewpoint* TestScene::Viewpoint() const {
  return viewer_ ? viewer_->GetMain3DViewpoint() : nullptr;
}

void TestScene::SetPlayerMode(PlayerMode mode) {
  player_->SetFailing(mode == PlayerMode::Failing);
  // Failing keeps the player offered and changes only its answers. None withdraws it from the
  // window, but player_ still holds it for Player() and later mode changes.
  NUVFrmWindowAccess::SetPlayerUI(*window_, mode == PlayerMode::None ? nullptr : player_);
}

void TestScene::SetCamera(const Camera& camera) {
  if (NUV3DViewpoint* vp = Viewpoint())
    NUVViewpointAccess::SetCamera(*vp, camera.origin, camera.sight, camera.up, camera.focus);
}

// Without a viewpoint (viewer destroyed or its viewpoint removed) the answer is all zero.
Camera TestScene::GetCamera() const {
  const NUV3DViewpoint* vp = Viewpoint();
  if (!vp)
    return Camera{NUVMathPointf(), NUVMathDirectionf(0.f, 0.f, 0.f),
                  NUVMathDirectionf(0.f, 0.f, 0.f), 0.f};
  return Camera{vp->GetOrigin(), vp->GetSightDirection(), vp->GetUpDirection(),
                vp->GetFocusDistance()};
}

void TestScene::DestroyViewer() {
  if (!viewer_) return;
  // The count lives in the viewer, so it is read before the viewer goes.
  redrawsBeforeDestroy_ = NUVViewerAccess::GetRedrawCount(*viewer_);
  NUVFrmWindowAccess::DestroyViewer(*window_);
  viewer_ = nullptr;
}

void TestScene::SetLayoutCurrent(bool current) {
  NUVFrmLayoutAccess::SetCurrentLayout(current ? layout_ : nullptr);
}

int TestScene::Redraws() const {
  return viewer_ ? NUVViewerAccess::GetRedrawCount(*viewer_) : redrawsBeforeDestroy_;
}

}  // namespace nuvtest

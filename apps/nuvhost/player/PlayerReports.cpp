/*
 * Puts a tap between the turntable and the frame window's player display. Install swaps it in,
 * both report calls go to the listener first and then to the earlier display, and Remove swaps
 * that display back. The tap counts a reference on the window and on the earlier display.
 */
#include "player/PlayerReports.h"

#include <utility>

#include "HostPlatform/viewer/NUVFrmWindowAccess.h"
#include "NUVFrmWindow.h"

namespace nuvhost {

PlayerReports* PlayerReports::Install(NUVFrmWindow& window, Listener listener) {
  NUVIMavletPlayerUI* inner = NUVFrmWindowAccess::GetPlayerUI(window);
  // The constructor takes its reference on the earlier display before the window is given the tap,
  // so the swap cannot be what ends that display.
  PlayerReports* tap = new PlayerReports(window, inner, std::move(listener));
  if (!tap) return nullptr;
  NUVFrmWindowAccess::SetPlayerUI(window, tap);
  return tap;
}

PlayerReports::PlayerReports(NUVFrmWindow& window, NUVIMavletPlayerUI* inner, Listener listener)
    : window_(&window), inner_(inner), listener_(std::move(listener)) {
  window_->AddRef();
  if (inner_) inner_->AddRef();
}

PlayerReports::~PlayerReports() {
  if (window_) window_->Release();
  if (inner_) inner_->Release();
}

void PlayerReports::Remove() {
  listener_ = {};
  NUVFrmWindow* window = window_;
  // Cleared first, so that a second Remove returns early and the destructor does not release the
  // window again.
  window_ = nullptr;
  if (!window) return;
  if (NUVFrmWindowAccess::GetPlayerUI(*window) == this) {
    // The window's reference on this tap goes here; the caller's keeps it alive.
    NUVFrmWindowAccess::SetPlayerUI(*window, inner_);
  }
  window->Release();
}

HRESULT PlayerReports::SetPlayerState(int state, int reserved) {
  if (listener_) listener_(Kind::State, state);
  return inner_ ? inner_->SetPlayerState(state, reserved) : S_OK;
}

HRESULT PlayerReports::SetPlayerIndex(int index, int reserved) {
  if (listener_) listener_(Kind::Index, index);
  return inner_ ? inner_->SetPlayerIndex(index, reserved) : S_OK;
}

}  // namespace nuvhost

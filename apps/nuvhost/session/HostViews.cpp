/*
 * Makes and takes down the frame windows, and logs what happens to their viewers through observers
 * set on each viewer and its main viewpoint. Windows are only added until the destructor runs, so
 * the index that places_ keeps for a window stays right and numbers do not repeat. Script actions
 * start from CurrentWindow, which gives null unless the host's own layout is current; they then
 * answer false and change nothing. The observers hold this object, so the destructor takes them
 * off before the windows go.
 */
#include "session/HostViews.h"

#include "HostPlatform/viewer/NUVFrmLayoutAccess.h"
#include "HostPlatform/viewer/NUVFrmWindowAccess.h"
#include "HostPlatform/viewer/NUVViewerAccess.h"
#include "HostPlatform/viewer/NUVViewpointAccess.h"
#include "NUV3DViewpoint.h"
#include "NUVCallbackManager.h"
#include "NUVFrmLayout.h"
#include "NUVFrmWindow.h"
#include "NUVVizViewer.h"
#include "core/HostError.h"
#include "session/HostPlayerUI.h"
#include "session/SessionLog.h"

namespace nuvhost {

namespace {

void AddPose(JsonWriter& line, const char* key, const NUV3DViewpoint& viewpoint) {
  const NUVMathPointf origin = viewpoint.GetOrigin();
  const NUVMathDirectionf sight = viewpoint.GetSightDirection();
  const NUVMathDirectionf up = viewpoint.GetUpDirection();
  const NUVMathPointf target = viewpoint.GetTarget();
  line.BeginObject(key)
      .Floats("origin", {origin.x, origin.y, origin.z})
      .Floats("sight", {sight.x, sight.y, sight.z})
      .Floats("up", {up.x, up.y, up.z})
      .Floats("target", {target.x, target.y, target.z})
      .EndObject();
}

}  // namespace

HostViews::HostViews(SessionLog& log, const CameraPose& start) : log_(log), start_(start) {
  layout_ = new NUVFrmLayout;
  if (!layout_) throw HostError::Failure("the platform cannot make the frame layout");
  try {
    AddWindow();
  } catch (...) {
    // A constructor that throws gets no destructor call, so the layout's reference has to be given
    // back here.
    layout_->Release();
    throw;
  }
  // The layout becomes current only once it has a window with a viewer.
  NUVFrmLayoutAccess::SetCurrentLayout(layout_);
}

HostViews::~HostViews() {
  // Comes first, so that the events of the viewers destroyed below do not reach the log.
  StopLogging();
  // A layout that someone else has made current in the meantime is left in place.
  if (NUVFrmLayout::GetCurrentLayout() == layout_) NUVFrmLayoutAccess::SetCurrentLayout(nullptr);
  for (Window& entry : windows_) {
    // The observers are reached through the window's viewer, so they come off while it still
    // exists. Our references to window and display are dropped last, after the window has let go
    // of the display and the layout of the window.
    Unobserve(entry);
    NUVFrmWindowAccess::DestroyViewer(*entry.window);
    NUVFrmWindowAccess::SetPlayerUI(*entry.window, nullptr);
    NUVFrmLayoutAccess::RemoveWindow(*layout_, entry.window);
    entry.window->Release();
    entry.player->Release();
  }
  windows_.clear();
  places_.clear();
  layout_->Release();
}

void HostViews::AddWindow() {
  Window entry;
  entry.number = static_cast<int>(windows_.size()) + 1;
  entry.window = new NUVFrmWindow;
  entry.player = entry.window ? new HostPlayerUI(log_, entry.number) : nullptr;
  // Each step is tried only if the one before it gave something, so the single test of the
  // viewpoint below covers a failure of any of them.
  NUVVizViewer* viewer = entry.player ? NUVFrmWindowAccess::CreateViewer(*entry.window) : nullptr;
  NUV3DViewpoint* viewpoint = viewer ? viewer->GetMain3DViewpoint() : nullptr;
  if (!viewpoint) {
    if (entry.player) entry.player->Release();
    if (entry.window) entry.window->Release();
    throw HostError::Failure("the platform cannot make a frame window with its viewer");
  }
  start_.ApplyTo(*viewpoint);
  NUVFrmWindowAccess::SetPlayerUI(*entry.window, entry.player);
  NUVFrmLayoutAccess::SetCurrentWindow(*layout_, entry.window);
  // The size before the push is the index the entry is about to get: the first window is number 1
  // but has place 0.
  places_.emplace(entry.window, windows_.size());
  windows_.push_back(entry);
  // Observed last, so setting up the window, its start pose included, logs nothing.
  Observe(entry);
}

void HostViews::Observe(const Window& entry) {
  NUVViewer* viewer = entry.window->GetViewer();
  if (!viewer) return;
  // Copied for the callbacks, which outlive the entry passed in: AddWindow hands over a local.
  const int number = entry.number;
  NUVViewerAccess::SetDispatchObserver(*viewer, [this, number](NUVViewer&, const char* event) {
    // Read at each event, so StopLogging silences the observers already set without having to
    // visit them.
    if (!logging_) return;
    JsonWriter line = log_.Line();
    line.String("dispatch", event ? event : "");
    if (number > 1) line.Int("window", number);
    log_.Write(line);
  });
  if (NUV3DViewpoint* viewpoint = viewer->GetMain3DViewpoint()) {
    NUVViewpointAccess::SetObserver(*viewpoint, [this, number](const NUV3DViewpoint& changed,
                                                               NUVViewpointAccess::Event event) {
      if (!logging_) return;
      JsonWriter line = log_.Line();
      AddPose(line, event == NUVViewpointAccess::Event::Modified ? "camera" : "assign", changed);
      if (number > 1) line.Int("window", number);
      log_.Write(line);
    });
  }
}

void HostViews::Unobserve(const Window& entry) {
  NUVViewer* viewer = entry.window->GetViewer();
  // DestroyViewer may have ended this viewer earlier; then there is nothing left to take off.
  if (!viewer) return;
  NUVViewerAccess::SetDispatchObserver(*viewer, {});
  if (NUV3DViewpoint* viewpoint = viewer->GetMain3DViewpoint())
    NUVViewpointAccess::ClearObserver(*viewpoint);
}

// A null window is never entered in places_, so it gives null here and callers need no test of
// their own. The pointer leads into windows_, so it is good only until the next window is added.
const HostViews::Window* HostViews::Find(const NUVFrmWindow* window) const {
  const auto place = places_.find(window);
  return place == places_.end() ? nullptr : &windows_[place->second];
}

NUVFrmWindow* HostViews::CurrentWindow() const {
  // Without a current layout there is no current window either, for the host as for modules.
  return NUVFrmLayout::GetCurrentLayout() == layout_ ? layout_->GetCurrentWindow() : nullptr;
}

NUVFrmWindow* HostViews::PlayerWindow() const {
  if (NUVFrmWindow* current = CurrentWindow()) return current;
  // The constructor either adds a window or throws, and none is removed before the destructor, so
  // there is a last one.
  return windows_.back().window;
}

NUVVizViewer* HostViews::CurrentViewer() const {
  NUVFrmWindow* window = CurrentWindow();
  // The host makes every viewer as a visualisation viewer.
  return window ? static_cast<NUVVizViewer*>(window->GetViewer()) : nullptr;
}

void HostViews::NewWindow() {
  AddWindow();
  // AddWindow makes the window current within the layout only; the layout itself may have been put
  // aside by SetNoCurrentLayout.
  NUVFrmLayoutAccess::SetCurrentLayout(layout_);
}

void HostViews::SetNoCurrentWindow() {
  NUVFrmLayoutAccess::SetCurrentWindow(*layout_, nullptr);
}

void HostViews::SetNoCurrentLayout() {
  NUVFrmLayoutAccess::SetCurrentLayout(nullptr);
}

bool HostViews::DestroyViewer() {
  NUVFrmWindow* window = CurrentWindow();
  // A window outlives its viewer, so a second call finds the window but no viewer and answers
  // false.
  if (!window || !window->GetViewer()) return false;
  // The end of the viewer is dispatched (and logged) before it goes.
  NUVFrmWindowAccess::DestroyViewer(*window);
  return true;
}

bool HostViews::RaiseEndOfAnimation() {
  NUVVizViewer* viewer = CurrentViewer();
  NUVCallbackManager* manager = viewer ? viewer->GetCallbackManager() : nullptr;
  if (!manager) return false;
  manager->DispatchCallbacks(NUVVizViewer::VIEWER_END_VIEWPOINT_ANIMATION(), nullptr, nullptr);
  return true;
}

bool HostViews::SetCamera(const CameraPose& pose) {
  NUVVizViewer* viewer = CurrentViewer();
  NUV3DViewpoint* viewpoint = viewer ? viewer->GetMain3DViewpoint() : nullptr;
  if (!viewpoint) return false;
  pose.ApplyTo(*viewpoint);
  return true;
}

bool HostViews::SetPlayerMode(PlayerMode mode) {
  const Window* entry = Find(CurrentWindow());
  if (!entry) return false;
  // On and Off both clear the failing flag; Fail keeps the display attached so that it can answer
  // with the error. Off only detaches it: our own reference keeps it alive for a later On.
  entry->player->SetFailing(mode == PlayerMode::Fail);
  NUVFrmWindowAccess::SetPlayerUI(*entry->window,
                                  mode == PlayerMode::Off ? nullptr : entry->player);
  return true;
}

void HostViews::StopLogging() {
  logging_ = false;
}

}  // namespace nuvhost

#pragma once

#include <unordered_map>
#include <vector>

#include "core/CameraPose.h"

class NUVFrmLayout;
class NUVFrmWindow;
class NUVVizViewer;
class NUV3DViewpoint;

namespace nuvhost {

class HostPlayerUI;
class SessionLog;

// The host's frame layout and its windows, each with its own viewer and player display. What
// happens to a viewer is logged: camera updates and assignments of its main viewpoint, and the
// events dispatched on it. Windows are numbered from 1 in order of creation; lines about a
// window after the first carry its number.
class HostViews {
 public:
  enum class PlayerMode { On, Off, Fail };

  // A current layout whose current window's viewer shows `start`, with the player display on.
  // Throws HostError when the platform cannot make them.
  HostViews(SessionLog& log, const CameraPose& start);
  // Stops logging, leaves no layout current and destroys every window and viewer.
  ~HostViews();
  HostViews(const HostViews&) = delete;
  HostViews& operator=(const HostViews&) = delete;

  NUVFrmLayout& Layout() const { return *layout_; }
  // The current window of the host's layout while that layout is current, else null.
  NUVFrmWindow* CurrentWindow() const;
  // The window the player belongs to: the current one, else the newest.
  NUVFrmWindow* PlayerWindow() const;
  // The viewer of the current window, or null.
  NUVVizViewer* CurrentViewer() const;

  // A new window with its own viewer (showing the start camera) and the player display on
  // becomes the current window, its layout the current layout.
  void NewWindow();
  void SetNoCurrentWindow();
  void SetNoCurrentLayout();
  // Destroys the current window's viewer (VIEWER_DESTROYED first); false without one.
  bool DestroyViewer();
  // Dispatches VIEWER_END_VIEWPOINT_ANIMATION on the current window's viewer; false without one.
  bool RaiseEndOfAnimation();
  // Sets the main viewpoint of the current window's viewer, telling no observer; false without.
  bool SetCamera(const CameraPose& pose);
  // What the current window offers as player display; false without a current window.
  bool SetPlayerMode(PlayerMode mode);

  // Nothing is logged from now on.
  void StopLogging();

 private:
  struct Window {
    NUVFrmWindow* window = nullptr;  // one reference of ours
    HostPlayerUI* player = nullptr;  // one reference of ours
    int number = 0;
  };

  void AddWindow();
  void Observe(const Window& entry);
  void Unobserve(const Window& entry);
  const Window* Find(const NUVFrmWindow* window) const;

  SessionLog& log_;
  CameraPose start_;
  NUVFrmLayout* layout_ = nullptr;  // one reference of ours
  std::vector<Window> windows_;
  // Where each window is in windows_: a script may make windows by the hundred thousand.
  std::unordered_map<const NUVFrmWindow*, std::size_t> places_;
  bool logging_ = true;
};

}  // namespace nuvhost

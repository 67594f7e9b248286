#pragma once

#include <functional>

#include "NUVViewer.h"

class NUV3DViewpoint;

// The host application's side of a viewer: its renderer, its main 3D viewpoint, an observer of
// the events dispatched on it, and the announcement of its end.
class NUV_HOST_API NUVViewerAccess {
 public:
  // Called by every Redraw, after the count went up. It may replace or clear itself.
  using RenderHook = std::function<void(NUVViewer& viewer)>;
  // Called at the start of every DispatchCallbacks on the viewer's callback manager, before any
  // subscriber, with the event name.
  using DispatchObserver = std::function<void(NUVViewer& viewer, const char* eventName)>;

  // Replaces the render hook; an empty function clears it.
  static void SetRenderHook(NUVViewer& viewer, RenderHook hook);
  // Number of Redraw calls so far.
  static int GetRedrawCount(const NUVViewer& viewer);

  // Replaces the main 3D viewpoint; the viewer takes a reference of its own and releases the
  // one it had. Null leaves the viewer without one, so GetMain3DViewpoint answers null.
  static void SetMain3DViewpoint(NUVViewer& viewer, NUV3DViewpoint* viewpoint);

  // Replaces the dispatch observer; an empty function clears it.
  static void SetDispatchObserver(NUVViewer& viewer, DispatchObserver observer);

  // Dispatches VIEWER_DESTROYED on the viewer's callback manager, once in the viewer's life;
  // later calls do nothing. Subscribers may still RemoveCallback while it is delivered. A viewer
  // that reaches its end without it announces itself from its destructor.
  static void AnnounceDestroyed(NUVViewer& viewer);
  static bool WasAnnouncedDestroyed(const NUVViewer& viewer);
};

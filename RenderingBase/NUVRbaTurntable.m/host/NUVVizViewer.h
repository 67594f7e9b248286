#pragma once

#include "NUVViewer.h"

// The visualisation viewer, and the names of the events it publishes.
//
// A host provides: both events dispatched to the viewer's subscribers, VIEWER_DESTROYED
// while the viewer still accepts RemoveCallback.
class NUV_HOST_API NUVVizViewer : public NUVViewer {
 public:
  // Raised while the viewer is being destroyed; it still accepts RemoveCallback then.
  static const char* VIEWER_DESTROYED();
  // Raised when an animation of the viewpoint reaches an end.
  static const char* VIEWER_END_VIEWPOINT_ANIMATION();

  NUVVizViewer();

 protected:
  ~NUVVizViewer() override;
};

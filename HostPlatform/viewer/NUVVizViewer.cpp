/*
 * Supplies two viewer event names as string literals, valid for the whole run.
 */
#include "NUVVizViewer.h"

const char* NUVVizViewer::VIEWER_DESTROYED() {
  return "VIEWER_DESTROYED";
}

const char* NUVVizViewer::VIEWER_END_VIEWPOINT_ANIMATION() {
  return "VIEWER_END_VIEWPOINT_ANIMATION";
}

NUVVizViewer::NUVVizViewer() = default;

NUVVizViewer::~NUVVizViewer() = default;

#pragma once

#include "NUVVidWidget.h"

class NUVVidFraWindow;
class NUVSYPIntrospectableAdapter;

// Toolkit state of every widget.
class NUV_HOST_LOCAL NUVVidWidget::Impl {
 public:
  int visible = 1;
  bool destructionRequested = false;
  // Toolkit operations under way on the widget (an event delivered, a value written); an end
  // that comes meanwhile waits for the last of them.
  int busy = 0;
  bool endDeferred = false;
  // The window whose content this widget is; that window holds a reference on it.
  NUVVidFraWindow* window = nullptr;
  // The widget's NUVISYPIntrospectable, made on first request; one reference held.
  NUVSYPIntrospectableAdapter* adapter = nullptr;
};

#pragma once

#include "NUVVidWidget.h"

class NUVVidFraWindow;
class NUVSYPIntrospectableAdapter;

// Toolkit state of every widget.
class NUVVidWidget::Impl {
 public:
  int visible = 1;
  bool destructionRequested = false;
  // The window whose content this widget is; that window holds a reference on it.
  NUVVidFraWindow* window = nullptr;
  // The widget's NUVISYPIntrospectable, made on first request; one reference held.
  NUVSYPIntrospectableAdapter* adapter = nullptr;
};

#pragma once

#include <string>

#include "NUVUnicodeString.h"
#include "NUVVidFraWindow.h"

// Toolkit state of a window.
class NUV_HOST_LOCAL NUVVidFraWindow::Impl {
 public:
  std::string name;
  NUVUnicodeString title;
  NUVVidWidget* content = nullptr;  // one reference held
  bool open = false;                // shown, and listed among the open windows
  int autoClose = 0;
  int compact = 0;
  int resizable = 1;
  int movable = 1;
};

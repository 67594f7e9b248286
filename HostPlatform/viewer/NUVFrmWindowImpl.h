/*
 * Keeps a frame window's viewer and player behind its impl_ pointer; deleting this data releases
 * neither reference.
 */
#pragma once

#include "NUVFrmWindow.h"

class NUVIMavletPlayerUI;
class NUVViewer;

class NUV_HOST_LOCAL NUVFrmWindow::Impl {
 public:
  NUVViewer* viewer = nullptr;           // one reference
  NUVIMavletPlayerUI* player = nullptr;  // one reference
};

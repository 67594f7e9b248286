#pragma once

#include "NUVFrmLayout.h"

class NUVFrmWindow;

// The host application's side of frame layouts: which layout is current and its windows.
class NUV_HOST_API NUVFrmLayoutAccess {
 public:
  // Makes `layout` current, holding a reference on it while it is; null: no layout current.
  static void SetCurrentLayout(NUVFrmLayout* layout);

  // Makes `window` the layout's current window, adding it to the layout's windows when new;
  // null: no current window. The layout holds a reference on each of its windows until it
  // ends or RemoveWindow, so a window that stops being current lives on.
  static void SetCurrentWindow(NUVFrmLayout& layout, NUVFrmWindow* window);
  // Takes the window out of the layout and releases it; if it was current, none is current.
  static void RemoveWindow(NUVFrmLayout& layout, NUVFrmWindow* window);
  static int CountWindows(const NUVFrmLayout& layout);
};

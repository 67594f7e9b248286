#pragma once

#include "NUVFrmWindow.h"

class NUVIMavletPlayerUI;
class NUVViewer;
class NUVVizViewer;

// The host application's side of a frame window: its viewer and the player display it offers.
class NUV_HOST_API NUVFrmWindowAccess {
 public:
  // Gives the window a new viewer (releasing the one it had, see SetViewer) and answers it;
  // null when the class allocator refused, and the window then has none.
  static NUVVizViewer* CreateViewer(NUVFrmWindow& window);
  // Replaces the window's viewer; the window takes a reference of its own and releases the one
  // it had (which announces its end if that was its last reference).
  static void SetViewer(NUVFrmWindow& window, NUVViewer* viewer);
  // Dispatches the viewer's VIEWER_DESTROYED first, while it still accepts RemoveCallback,
  // then forgets the viewer and releases the window's reference. Nothing without a viewer.
  static void DestroyViewer(NUVFrmWindow& window);

  // The player display the window offers through NUVIMavletPlayerUI; the window takes a
  // reference of its own. Null: the window offers none.
  static void SetPlayerUI(NUVFrmWindow& window, NUVIMavletPlayerUI* player);
  static NUVIMavletPlayerUI* GetPlayerUI(const NUVFrmWindow& window);
};

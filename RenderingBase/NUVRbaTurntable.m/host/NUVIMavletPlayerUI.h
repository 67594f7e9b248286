#pragma once

#include "NUVBaseUnknown.h"

extern NUV_HOST_API const IID IID_NUVIMavletPlayerUI;

// The host player's display, offered by the frame window it belongs to.
//
// A host provides: both operations, called with the state (1, 2, 3) or the index (0 to 100)
// and 0, answering a status; the module keeps no handle between two reports.
class NUV_HOST_API NUVIMavletPlayerUI : public NUVBaseUnknown {
 public:
  // 1 playing backward, 2 paused or stopped, 3 playing forward; `reserved` is 0.
  virtual HRESULT SetPlayerState(int state, int reserved) = 0;
  // Progress of the experience, 0 to 100; `reserved` is 0.
  virtual HRESULT SetPlayerIndex(int index, int reserved) = 0;

 protected:
  NUVBaseUnknown* FindInterface(const IID& iid) override;
};

typedef NUVHandle<NUVIMavletPlayerUI, IID_NUVIMavletPlayerUI> NUVIMavletPlayerUI_var;

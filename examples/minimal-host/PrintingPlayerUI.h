#pragma once

#include "NUVIMavletPlayerUI.h"

// The player display a host gives its frame window: the module reports its state and progress
// here. This one prints every state and the progress at each tenth of the turn.
class PrintingPlayerUI : public NUVIMavletPlayerUI {
 public:
  HRESULT SetPlayerState(int state, int reserved) override;
  HRESULT SetPlayerIndex(int index, int reserved) override;

  int State() const { return state_; }
  int Index() const { return index_; }

 protected:
  // Reference counted: Release ends it.
  ~PrintingPlayerUI() override = default;

 private:
  int state_ = 0;
  int index_ = -1;
};

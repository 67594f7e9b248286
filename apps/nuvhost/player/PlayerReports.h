#pragma once

#include <functional>

#include "NUVIMavletPlayerUI.h"

class NUVFrmWindow;

namespace nuvhost {

// Listens to what the turntable tells the player of a frame window: it takes the window's place
// as its player display, hands each state and index report to the listener, then to the display
// the window had (which logs it), and answers that display's status.
class PlayerReports : public NUVIMavletPlayerUI {
 public:
  enum class Kind { State, Index };
  using Listener = std::function<void(Kind kind, int value)>;

  // Installs a tap on `window` and answers it with one reference for the caller; null when the
  // class allocator refused (the window keeps its display then).
  static PlayerReports* Install(NUVFrmWindow& window, Listener listener);
  // Gives the window its earlier display back, if the tap is still the window's, and drops the
  // listener. The caller still holds its reference.
  void Remove();

  HRESULT SetPlayerState(int state, int reserved) override;
  HRESULT SetPlayerIndex(int index, int reserved) override;

 protected:
  ~PlayerReports() override;

 private:
  PlayerReports(NUVFrmWindow& window, NUVIMavletPlayerUI* inner, Listener listener);

  NUVFrmWindow* window_;       // not owned; null once removed
  NUVIMavletPlayerUI* inner_;  // one reference of ours, or null
  Listener listener_;
};

}  // namespace nuvhost

#pragma once

#include <functional>

#include "HostPlatform/testing/NUVRecordingPlayerUI.h"

namespace lifetime {

// The host's player display, recording every report, that may act inside one: the host may end
// the component, the viewer or the window while it shows what the turntable told it.
class ActingPlayerUI : public nuvtest::RecordingPlayerUI {
 public:
  // `action` runs once, inside the first report that `when` accepts.
  void ActOn(std::function<bool(const Report&)> when, std::function<void()> action);

  HRESULT SetPlayerState(int state, int reserved) override;
  HRESULT SetPlayerIndex(int index, int reserved) override;

 protected:
  ~ActingPlayerUI() override = default;

 private:
  void MaybeAct(const Report& report);

  std::function<bool(const Report&)> when_;
  std::function<void()> action_;
};

}  // namespace lifetime

#pragma once

#include "NUVIMavletPlayerUI.h"

namespace nuvhost {

class SessionLog;

// The player display of one frame window: it logs each state and index report it receives. A
// failing display still logs the report and answers E_FAIL.
class HostPlayerUI : public NUVIMavletPlayerUI {
 public:
  // `window` numbers the frame window, from 1; reports of windows after the first say which.
  HostPlayerUI(SessionLog& log, int window);

  HRESULT SetPlayerState(int state, int reserved) override;
  HRESULT SetPlayerIndex(int index, int reserved) override;

  void SetFailing(bool failing) { failing_ = failing; }
  bool IsFailing() const { return failing_; }

 protected:
  ~HostPlayerUI() override;

 private:
  HRESULT Report(const char* kind, int value);

  SessionLog& log_;
  int window_;
  bool failing_ = false;
};

}  // namespace nuvhost

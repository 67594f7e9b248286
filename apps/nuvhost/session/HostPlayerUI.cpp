/*
 * Writes one log line for each state or index report and only then answers, by the failing flag.
 */
#include "session/HostPlayerUI.h"

#include "session/SessionLog.h"

namespace nuvhost {

HostPlayerUI::HostPlayerUI(SessionLog& log, int window) : log_(log), window_(window) {}

HostPlayerUI::~HostPlayerUI() = default;

HRESULT HostPlayerUI::SetPlayerState(int state, int) {
  return Report("state", state);
}

HRESULT HostPlayerUI::SetPlayerIndex(int index, int) {
  return Report("index", index);
}

HRESULT HostPlayerUI::Report(const char* kind, int value) {
  JsonWriter line = log_.Line();
  line.Int(kind, value);
  // Index 3 on window 2 logs both numbers; on window 1 it logs the index alone.
  if (window_ > 1) line.Int("window", window_);
  log_.Write(line);
  return failing_ ? E_FAIL : S_OK;
}

}  // namespace nuvhost

/*
 * Appends each player state or index to one shared list, so the order between the two kinds is
 * kept, and can render that list as text.
 */
#include "HostPlatform/testing/NUVRecordingPlayerUI.h"

namespace nuvtest {

RecordingPlayerUI::RecordingPlayerUI() = default;

RecordingPlayerUI::~RecordingPlayerUI() = default;

HRESULT RecordingPlayerUI::SetPlayerState(int state, int /*reserved*/) {
  reports_.push_back({Report::State, state});
  return failing_ ? E_FAIL : S_OK;
}

HRESULT RecordingPlayerUI::SetPlayerIndex(int index, int /*reserved*/) {
  reports_.push_back({Report::Index, index});
  return failing_ ? E_FAIL : S_OK;
}

std::string RecordingPlayerUI::Text() const {
  std::string text;
  for (const Report& r : reports_) {
    // The separator goes before an entry, not after it, so nothing has to be trimmed at the end.
    if (!text.empty()) text += ", ";
    text += r.kind == Report::State ? "state " : "index ";
    text += std::to_string(r.value);
  }
  return text;
}

}  // namespace nuvtest

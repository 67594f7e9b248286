#pragma once

#include <string>
#include <vector>

#include "NUVIMavletPlayerUI.h"

namespace nuvtest {

// A player display that keeps every report in order. In Failing mode it still records each
// report and answers E_FAIL.
class RecordingPlayerUI : public NUVIMavletPlayerUI {
 public:
  struct Report {
    enum Kind { State, Index } kind;
    int value;
    bool operator==(const Report& other) const = default;
  };

  RecordingPlayerUI();

  HRESULT SetPlayerState(int state, int reserved) override;
  HRESULT SetPlayerIndex(int index, int reserved) override;

  void SetFailing(bool failing) { failing_ = failing; }
  const std::vector<Report>& Reports() const { return reports_; }
  void Clear() { reports_.clear(); }
  // "state 2, index 0, state 3"
  std::string Text() const;

 protected:
  ~RecordingPlayerUI() override;

 private:
  std::vector<Report> reports_;
  bool failing_ = false;
};

}  // namespace nuvtest

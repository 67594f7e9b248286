#pragma once

#include <functional>
#include <vector>

#include "HostPlatform/toolkit/NUVCheckReports.h"

namespace nuvtest {

// Records every check report made while it exists, in order.
class CheckRecorder {
 public:
  CheckRecorder();
  ~CheckRecorder();
  CheckRecorder(const CheckRecorder&) = delete;
  CheckRecorder& operator=(const CheckRecorder&) = delete;

  const std::vector<NUVCheckReport>& Reports() const { return reports_; }
  void Clear() { reports_.clear(); }

 private:
  int sink_;
  std::vector<NUVCheckReport> reports_;
};

// The host's hook: `hook` sees every check report from now on (an empty hook removes it).
void SetCheckHook(std::function<void(const NUVCheckReport&)> hook);

// Whether reports are also written to standard error.
void SetCheckEcho(bool echo);

}  // namespace nuvtest

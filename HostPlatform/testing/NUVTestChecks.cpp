#include "HostPlatform/testing/NUVTestChecks.h"

#include <utility>

namespace nuvtest {

CheckRecorder::CheckRecorder()
    : sink_(NUVCheckReports::AddSink([this](const NUVCheckReport& r) { reports_.push_back(r); })) {}

CheckRecorder::~CheckRecorder() {
  NUVCheckReports::RemoveSink(sink_);
}

namespace {
int hookSink = 0;
}

void SetCheckHook(std::function<void(const NUVCheckReport&)> hook) {
  if (hookSink) NUVCheckReports::RemoveSink(hookSink);
  hookSink = hook ? NUVCheckReports::AddSink(std::move(hook)) : 0;
}

void SetCheckEcho(bool echo) {
  NUVCheckReports::SetEcho(echo);
}

}  // namespace nuvtest

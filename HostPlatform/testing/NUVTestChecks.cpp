/*
 * Ties a recorder's sink to the recorder's lifetime and forwards the hook and echo settings.
 */
#include "HostPlatform/testing/NUVTestChecks.h"

#include <utility>

namespace nuvtest {

CheckRecorder::CheckRecorder()
    : sink_(NUVCheckReports::AddSink([this](const NUVCheckReport& r) { reports_.push_back(r); })) {}

CheckRecorder::~CheckRecorder() {
  // The sink holds `this`, so it must go before reports_ does.
  NUVCheckReports::RemoveSink(sink_);
}

void SetCheckHook(std::function<void(const NUVCheckReport&)> hook) {
  NUVCheckReports::SetHook(std::move(hook));
}

void SetCheckEcho(bool echo) {
  NUVCheckReports::SetEcho(echo);
}

}  // namespace nuvtest

// The cost of one tick of the turntable (the time-out call-back with its camera update), the
// same program natively and in WebAssembly, so that the browser's figure has its native one to
// compare with (bench/web/BrowserBench.js runs both). The scenario is tick_bench's: a looping
// turn, measured 10 ticks into its first run, 10^6 ticks and 10^4 loops later, and 10^6 ticks
// into a run of 10^8 ticks. Prints one JSON line per case: {"case":..,"ns_per_tick":..}.
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "HostPlatform/testing/NUVTestPlatform.h"
#include "HostPlatform/testing/NUVTestScene.h"
#include "NUVRbaTurntableAnimator.h"
#include "SettingsDirectory.h"

namespace {

double NanosecondsPerTick(int64_t history, int64_t ticksPerRun, int64_t ticks) {
  nuvtest::ResetPlatform();
  SettingsDirectory settings("tick_times");
  nuvtest::TestScene scene;
  NUVRbaTurntableAnimator* animator = new NUVRbaTurntableAnimator;
  if (!animator) return -1;
  animator->Bind();
  animator->SetDuration(static_cast<float>(ticksPerRun * 34) / 1000.0f);
  animator->loopMode = 2;
  animator->Start();
  nuvtest::Advance(34 * static_cast<uint64_t>(history));
  scene.Player().Clear();
  // The best of five rounds: what the tick costs, not what the machine did meanwhile.
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < ticks; ++i) {
      nuvtest::Advance(34);
      scene.Player().Clear();
    }
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    if (took.count() / static_cast<double>(ticks) < best)
      best = took.count() / static_cast<double>(ticks);
  }
  animator->Release();
  return best;
}

}  // namespace

int main() {
  struct Case {
    const char* name;
    int64_t history;
    int64_t ticksPerRun;
  };
  const Case cases[] = {
      {"first_run", 10, 100}, {"after_1e6_ticks", 1000000, 100}, {"long_run", 1000000, 100000000}};
  for (const Case& c : cases)
    std::printf("{\"case\":\"%s\",\"ns_per_tick\":%.4f}\n", c.name,
                NanosecondsPerTick(c.history, c.ticksPerRun, 200000));
  return 0;
}

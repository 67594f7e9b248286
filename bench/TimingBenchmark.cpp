// The turntable's timing. On the real clock: a 2-second run ends within one tick (34 ms) of
// its nominal end. On the virtual clock: over 10^6 seconds of looping (loop mode 2), every pose
// stays within 1e-5 of the closed form, the start pose turned by the angle the time since the
// run began gives, so that no error builds up however long the turntable runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "HostPlatform/application/NUVApplicationHost.h"
#include "HostPlatform/testing/NUVTestPlatform.h"
#include "HostPlatform/testing/NUVTestScene.h"
#include "NUVRbaTurntableAnimator.h"
#include "SettingsDirectory.h"

namespace {

// One 2-second run played once on the real clock per iteration; end_error_ms is how long after
// its nominal end the run stopped (the end is seen at the first tick at or after it).
void BM_RealClockRunEnd(benchmark::State& state) {
  nuvtest::ResetPlatform();
  NUVApplicationHost::Reset(NUVApplicationHost::Clock::Real);
  SettingsDirectory settings("timing_bench");
  nuvtest::TestScene scene;
  double largestError = -1e9, smallestError = 1e9, totalError = 0;
  for (auto _ : state) {
    NUVRbaTurntableAnimator* animator = new NUVRbaTurntableAnimator;
    animator->Bind();
    animator->SetDuration(2.0f);
    animator->loopMode = 1;
    const auto start = std::chrono::steady_clock::now();
    animator->Start();
    std::chrono::steady_clock::time_point end;
    // The run is over when the end handler has dropped the clock.
    const bool ended = NUVApplicationHost::RunUntil(
        [&] {
          if (animator->timerId != -1) return false;
          end = std::chrono::steady_clock::now();
          return true;
        },
        5000);
    const bool atEnd = animator->percent == 100;
    animator->Release();
    if (!ended || !atEnd) {
      state.SkipWithError("the run did not end at its end pose");
      break;
    }
    const double error = std::chrono::duration<double, std::milli>(end - start).count() - 2000.0;
    largestError = std::max(largestError, error);
    smallestError = std::min(smallestError, error);
    totalError += error;
  }
  NUVApplicationHost::Reset(NUVApplicationHost::Clock::Virtual);
  if (state.iterations() == 0 || state.error_occurred()) return;
  state.counters["end_error_ms_max"] = largestError;
  state.counters["end_error_ms_min"] = smallestError;
  state.counters["end_error_ms_mean"] = totalError / static_cast<double>(state.iterations());
  if (smallestError < 0 || largestError > 34.0)
    state.SkipWithError("a run did not end within one tick of its nominal end");
}
BENCHMARK(BM_RealClockRunEnd)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pose that the time `t` (seconds since the run began) must give, in double precision.
struct ClosedForm {
  double centre[3], origin[3], up[3];
  double radius;
  double radiansPerSecond;

  // Rotation about the Z axis through the centre, the axis an up direction near Z gives.
  void At(double t, double out[3], double outUp[3]) const {
    const double a = radiansPerSecond * t, c = std::cos(a), s = std::sin(a);
    const double x = origin[0] - centre[0], y = origin[1] - centre[1];
    out[0] = centre[0] + c * x - s * y;
    out[1] = centre[1] + s * x + c * y;
    out[2] = origin[2];
    outUp[0] = c * up[0] - s * up[1];
    outUp[1] = s * up[0] + c * up[1];
    outUp[2] = up[2];
  }
};

// 10^6 seconds of a 10-second, 360-degree turn in loop mode 2, on the virtual clock: 10^5
// runs, about 2.9 * 10^7 ticks, each pose compared with the closed form. Errors are relative
// to the radius of the orbit for the origin, absolute for the unit up and sight directions.
void BM_VirtualClockLongLoop(benchmark::State& state) {
  constexpr uint64_t kTotalMs = 1000000ull * 1000ull;
  constexpr float kDuration = 10.0f;
  for (auto _ : state) {
    nuvtest::ResetPlatform();
    SettingsDirectory settings("timing_bench");
    nuvtest::Camera camera;
    camera.origin = NUVMathPointf(3.0f, -8.0f, 2.5f);
    camera.up = NUVMathDirectionf(0.1f, 0.3f, 0.95f);
    camera.sight = NUVMathDirectionf(-2.5f, 7.75f, -1.5f);
    camera.focus = std::sqrt(2.5f * 2.5f + 7.75f * 7.75f + 1.5f * 1.5f);
    nuvtest::TestScene scene(camera);
    NUVRbaTurntableAnimator* animator = new NUVRbaTurntableAnimator;
    animator->Bind();
    animator->signedAngle = 360.0f;
    animator->SetDuration(kDuration);
    animator->loopMode = 2;

    const nuvtest::Camera start = scene.GetCamera();
    ClosedForm form{};
    const NUVMathPointf target = animator->target;
    const double centre[3] = {target.x, target.y, target.z};
    const double origin[3] = {start.origin.x, start.origin.y, start.origin.z};
    const double up[3] = {start.up.x, start.up.y, start.up.z};
    std::copy(centre, centre + 3, form.centre);
    std::copy(origin, origin + 3, form.origin);
    std::copy(up, up + 3, form.up);
    form.radius = std::hypot(origin[0] - centre[0], origin[1] - centre[1]);
    form.radiansPerSecond = 2.0 * std::numbers::pi / kDuration;

    animator->Start();
    uint64_t runStart = nuvtest::Now();
    double originError = 0, upError = 0, sightError = 0;
    long runs = 1, ticks = 0;
    scene.Player().Clear();
    while (nuvtest::Now() < kTotalMs) {
      nuvtest::Advance(34);
      ++ticks;
      // Each loop restarts the run forward at the tick that found its end, reporting state 3.
      for (const auto& report : scene.Player().Reports())
        if (report.kind == nuvtest::RecordingPlayerUI::Report::State && report.value == 3) {
          runStart = nuvtest::Now();
          ++runs;
        }
      scene.Player().Clear();

      const double t = std::min(static_cast<double>(nuvtest::Now() - runStart) / 1000.0,
                                static_cast<double>(kDuration));
      double expected[3], expectedUp[3];
      form.At(t, expected, expectedUp);
      const nuvtest::Camera now = scene.GetCamera();
      const double position[3] = {now.origin.x, now.origin.y, now.origin.z};
      const double upNow[3] = {now.up.x, now.up.y, now.up.z};
      const double sightNow[3] = {now.sight.x, now.sight.y, now.sight.z};
      double toCentre[3], length = 0;
      for (int i = 0; i < 3; ++i) {
        toCentre[i] = centre[i] - expected[i];
        length += toCentre[i] * toCentre[i];
      }
      length = std::sqrt(length);
      for (int i = 0; i < 3; ++i) {
        originError = std::max(originError, std::fabs(position[i] - expected[i]) / form.radius);
        upError = std::max(upError, std::fabs(upNow[i] - expectedUp[i]));
        sightError = std::max(sightError, std::fabs(sightNow[i] - toCentre[i] / length));
      }
    }
    animator->Release();
    state.counters["seconds_played"] = static_cast<double>(nuvtest::Now()) / 1000.0;
    state.counters["runs"] = static_cast<double>(runs);
    state.counters["ticks"] = static_cast<double>(ticks);
    state.counters["origin_error"] = originError;
    state.counters["up_error"] = upError;
    state.counters["sight_error"] = sightError;
    if (runs < 90000) state.SkipWithError("the turn did not loop all along");
    if (std::max({originError, upError, sightError}) > 1e-5)
      state.SkipWithError("a pose strayed more than 1e-5 from the closed form");
  }
}
BENCHMARK(BM_VirtualClockLongLoop)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

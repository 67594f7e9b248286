// The cost of one tick of the turntable (the time-out call-back with its camera update) and
// proof that it allocates nothing and does the same work however long the turn has run.
//
// Every allocation of the program is counted twice over: the global operator new, and malloc
// itself, which also catches the platform's class allocator.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "HostPlatform/testing/NUVTestPlatform.h"
#include "HostPlatform/testing/NUVTestScene.h"
#include "NUVRbaTurntableAnimator.h"
#include "SettingsDirectory.h"

namespace {
std::atomic<long> operatorNews{0};
std::atomic<long> mallocs{0};
}  // namespace

#ifndef TICK_BENCH_OPERATOR_NEW_ONLY
// --- malloc, forwarded to the C library's own entry points -----------------------------------
// They carry its reserved names; the parameters are named as its declarations name them.
extern "C" {
// NOLINTBEGIN(bugprone-reserved-identifier)
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t nmemb, size_t size);
void* __libc_realloc(void* ptr, size_t size);
void __libc_free(void* ptr);
// NOLINTEND(bugprone-reserved-identifier)

void* malloc(size_t size) noexcept {
  mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(size_t nmemb, size_t size) noexcept {
  mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(nmemb, size);
}
void* realloc(void* ptr, size_t size) noexcept {
  mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(ptr, size);
}
void free(void* ptr) noexcept {
  __libc_free(ptr);
}
}
#endif

#if defined(__GNUC__) && !defined(__clang__)
// These are the replacement operators themselves: GCC, seeing them inlined, takes their free()
// for a mismatched release of what operator new returned.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// --- global operator new and delete -----------------------------------------------------------
void* operator new(std::size_t size) {
  operatorNews.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  operatorNews.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  operatorNews.fetch_add(1, std::memory_order_relaxed);
  const std::size_t a = static_cast<std::size_t>(alignment);
  if (void* block = std::aligned_alloc(a, (size + a - 1) / a * a)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return operator new(size, alignment);
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  std::free(block);
}

namespace {

long PlayingForwardReports(const nuvtest::RecordingPlayerUI& player) {
  long count = 0;
  for (const auto& report : player.Reports())
    if (report.kind == nuvtest::RecordingPlayerUI::Report::State && report.value == 3) ++count;
  return count;
}

// One tick per iteration, on a turn that loops (loop mode 2), started `history` ticks before
// the measure with runs of `ticksPerRun` ticks: 10 ticks into the first run, 10^6 ticks and
// 10^4 loops later, and 10^6 ticks into a single run, one of 10^8 ticks (about 39 days), which
// no measure is long enough to leave: there the measure fails if any run ends.
constexpr int64_t kSingleRunTicks = 100000000;

void BM_Tick(benchmark::State& state) {
  const int64_t history = state.range(0);
  const int64_t ticksPerRun = state.range(1);
  nuvtest::ResetPlatform();
  SettingsDirectory settings("tick_bench");
  nuvtest::TestScene scene;
  NUVRbaTurntableAnimator* animator = new NUVRbaTurntableAnimator;
  if (!animator) {
    state.SkipWithError("no animator");
    return;
  }
  animator->Bind();
  // The run ends exactly at its last tick: its length is computed like a tick's time.
  animator->SetDuration(static_cast<float>(ticksPerRun * 34) / 1000.0f);
  animator->loopMode = 2;
  animator->Start();
  nuvtest::Advance(34 * static_cast<uint64_t>(history));
  // Every loop restarts the run forward and reports state 3 (the first start did once too).
  const long loopsBefore = PlayingForwardReports(scene.Player()) - 1;
  long loopsMeasured = 0;

  // The recording player keeps its reports; cleared at every tick and given room for the most
  // one tick reports, it never allocates during the measure.
  for (int i = 0; i < 16; ++i) scene.Player().SetPlayerIndex(0, 0);
  scene.Player().Clear();

  const long newsBefore = operatorNews.load();
  const long mallocsBefore = mallocs.load();
  for (auto _ : state) {
    nuvtest::Advance(34);
    loopsMeasured += PlayingForwardReports(scene.Player());
    scene.Player().Clear();
  }
  const long news = operatorNews.load() - newsBefore;
  const long allMallocs = mallocs.load() - mallocsBefore;

  const double ticks = static_cast<double>(state.iterations());
  state.counters["allocs_per_tick"] = static_cast<double>(news) / ticks;
#ifndef TICK_BENCH_OPERATOR_NEW_ONLY
  state.counters["mallocs_per_tick"] = static_cast<double>(allMallocs) / ticks;
#endif
  state.counters["ticks_before"] = static_cast<double>(history);
  state.counters["loops_before"] = static_cast<double>(loopsBefore);
  state.counters["loops_measured"] = static_cast<double>(loopsMeasured);
  if (news != 0 || allMallocs != 0)
    state.SkipWithError("a tick allocated on the heap");
  else if (ticksPerRun == kSingleRunTicks && (loopsBefore != 0 || loopsMeasured != 0))
    state.SkipWithError("the single run ended: the measure was not where its label says");

  animator->Release();
}

BENCHMARK(BM_Tick)
    ->ArgNames({"ticks_before", "ticks_per_run"})
    ->Args({10, 100})
    ->Args({1000000, 100})
    ->Args({1000000, kSingleRunTicks})
    ->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();

// Frame windows by the thousand, as a session script's `window new` makes them: each joins the
// layout as its current window with a viewer of its own, and all of them end with the layout.
// The time per window stays the same from a thousand to a hundred thousand windows.
#include <benchmark/benchmark.h>

#include <vector>

#include "HostPlatform/testing/NUVTestPlatform.h"
#include "HostPlatform/viewer/NUVFrmLayoutAccess.h"
#include "HostPlatform/viewer/NUVFrmWindowAccess.h"
#include "NUVFrmLayout.h"
#include "NUVFrmWindow.h"

namespace {

void BM_WindowsMadeAndEnded(benchmark::State& state) {
  nuvtest::ResetPlatform();
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto* layout = new NUVFrmLayout;
    NUVFrmLayoutAccess::SetCurrentLayout(layout);
    std::vector<NUVFrmWindow*> windows;
    windows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      auto* window = new NUVFrmWindow;
      NUVFrmWindowAccess::CreateViewer(*window);
      NUVFrmLayoutAccess::SetCurrentWindow(*layout, window);
      windows.push_back(window);
    }
    // In the order they were made, as the host ends them.
    for (NUVFrmWindow* window : windows) {
      NUVFrmWindowAccess::DestroyViewer(*window);
      NUVFrmLayoutAccess::RemoveWindow(*layout, window);
      window->Release();
    }
    NUVFrmLayoutAccess::SetCurrentLayout(nullptr);
    layout->Release();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_WindowsMadeAndEnded)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// `nuvhost record` against the clock: a 10-second turn of the built-in scene at 640x480 must be
// recorded to a GIF in less time than it plays (to numbered PNGs it is measured too), and one
// redraw of the viewer (the frame the renderer draws for the main viewpoint) must fit well inside
// the turntable's 34 ms tick. Each reports an error when its figure is out of bounds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "HostError.h"
#include "NUVViewer.h"
#include "PlayerRun.h"
#include "RecordCommand.h"

namespace {

using nuvhost::Invocation;

const double kTickMs = 34.;

std::string ScratchFolder() {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("record_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "settings");
  return dir.string();
}

Invocation RecordInvocation(const std::string& dir, const std::string& output) {
  const std::vector<std::string> words = {
      "record", "-o", output, "--settings-dir", dir + "/settings", "--modules", NUVHOST_MODULE_DIR};
  return nuvhost::CommandLine::Parse(words);
}

// Seconds of recording per second of turn: below 1, record is faster than the turn plays.
void BM_RecordTenSecondTurn(benchmark::State& state) {
  const std::string dir = ScratchFolder();
  const bool folder = state.range(0) == 1;
  const Invocation invocation = RecordInvocation(dir, dir + (folder ? "/frames/" : "/turn.gif"));
  double spentS = 0., recordedS = 0.;
  int frames = 0;
  for (auto _ : state) {
    nuvhost::RecordCommand command(invocation);
    command.ShowProgress(false);
    const auto start = std::chrono::steady_clock::now();
    try {
      command.Run();
    } catch (const nuvhost::HostError& error) {
      state.SkipWithError(error.what());
      break;
    }
    spentS += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    recordedS += command.RecordedMs() / 1000.;
    frames = command.Frames();
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  if (recordedS <= 0.) return;
  const double ratio = spentS / recordedS;
  state.counters["frames"] = frames;
  state.counters["turn_s"] = recordedS / static_cast<double>(state.iterations());
  state.counters["s_per_turn_s"] = ratio;
  // The bound is the GIF's; numbered PNGs (zlib at its default level) are shown for comparison.
  if (!folder && ratio >= 1.) state.SkipWithError("record takes longer than the turn plays");
}
BENCHMARK(BM_RecordTenSecondTurn)
    ->ArgName("png_frames")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// One redraw of the viewer at 640x480: the render hook draws the main viewpoint.
void BM_ViewerRedraw(benchmark::State& state) {
  const std::string dir = ScratchFolder();
  const Invocation invocation = RecordInvocation(dir, dir + "/unused.gif");
  double spentMs = 0.;
  {
    nuvhost::PlayerRun run(invocation, NUVApplicationHost::Clock::Virtual, true);
    try {
      run.Open();
    } catch (const nuvhost::HostError& error) {
      state.SkipWithError(error.what());
      return;
    }
    NUVViewer* viewer = run.Viewer();
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      viewer->Redraw();
      spentMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
    }
    if (!run.Renderer()->Error().empty()) state.SkipWithError(run.Renderer()->Error().c_str());
    run.Quit();
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  const double perFrame = spentMs / static_cast<double>(state.iterations());
  state.counters["share_of_tick"] = perFrame / kTickMs;
  if (perFrame > kTickMs / 2.) state.SkipWithError("a redraw takes more than half a tick");
}
BENCHMARK(BM_ViewerRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

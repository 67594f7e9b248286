// The window player's frame at 1280x720 under the software renderer (Mesa's llvmpipe, on an
// X server of the benchmark's own): the time of the UI part of a frame (the player bar and the
// panel built, laid out and handed to the GL) and of a whole frame (the view drawn, the UI, the
// buffer swap), each the median of its repeats; the whole frame when only the UI changed; and
// the CPU the process takes over 5 s while the player is paused. Each reports an error above its
// goal: 2 ms for the UI, 2 % of one core while paused.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "NUVViewer.h"
#include "TempDir.h"
#include "core/CommandLine.h"
#include "core/HostError.h"
#include "player/PlayerRun.h"
#include "window/WindowPlayer.h"

namespace {

using nuvhost::Invocation;

const double kUiGoalMs = 2.0;
const double kIdleGoalShare = 0.02;
const int kWarmUpFrames = 10;

// Xvfb on a display it finds free (-displayfd), for the whole program, ended by its pid.
class XServer {
 public:
  ~XServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  // The display's name, or empty when Xvfb cannot be started.
  const std::string& Display() {
    if (started_) return display_;
    started_ = true;
    int fds[2];
    if (::pipe(fds) != 0) return display_;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb",    "-displayfd", fd.c_str(),     "-nolisten", "tcp",
                          "-screen", "0",          "1920x1080x24", nullptr};
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    while (pid_ > 0 && number.find('\n') == std::string::npos && ::poll(&wait, 1, 10000) > 0) {
      char bytes[16];
      const ssize_t count = ::read(fds[0], bytes, sizeof bytes);
      if (count <= 0) break;
      number.append(bytes, static_cast<std::size_t>(count));
    }
    ::close(fds[0]);
    if (number.find('\n') != std::string::npos)
      display_ = ":" + number.substr(0, number.find('\n'));
    return display_;
  }

 private:
  bool started_ = false;
  pid_t pid_ = -1;
  std::string display_;
};

XServer server;

double CpuS() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The scratch folder, the display and the invocation of a window of 1280x720; false, the
// benchmark skipped, when one cannot be had.
bool Prepare(benchmark::State& state, nuvtestsupport::TempDir& scratch, Invocation& invocation) {
  const std::string& display = server.Display();
  if (display.empty()) {
    state.SkipWithError("Xvfb cannot be started (scripts/setup installs it)");
    return false;
  }
  ::setenv("DISPLAY", display.c_str(), 1);
  ::unsetenv("WAYLAND_DISPLAY");
  // The software renderer, whatever the machine has.
  ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  if (!scratch.Make("window_bench")) {
    state.SkipWithError(scratch.Error().c_str());
    return false;
  }
  std::filesystem::create_directories(scratch.Path() + "/settings");
  const std::vector<std::string> words = {"play",           "--window",
                                          "--size",         "1280x720",
                                          "--settings-dir", scratch.Path() + "/settings",
                                          "--modules",      NUVHOST_MODULE_DIR};
  invocation = nuvhost::CommandLine::Parse(words);
  return true;
}

// A window and a session in it, opened, and played when `play`; false, the benchmark skipped,
// when either cannot be had. The session goes before the window.
struct WindowSession {
  std::unique_ptr<nuvhost::WindowPlayer> window;
  std::unique_ptr<nuvhost::PlayerRun> run;
};

bool OpenSession(benchmark::State& state, const Invocation& invocation,
                 NUVApplicationHost::Clock clock, bool play, WindowSession& session) {
  std::string reason;
  session.window = nuvhost::WindowPlayer::Open(invocation, reason);
  if (!session.window) {
    state.SkipWithError(reason.c_str());
    return false;
  }
  session.run = std::make_unique<nuvhost::PlayerRun>(invocation, clock, true,
                                                     nuvhost::WindowPlayer::ProcAddress);
  try {
    session.run->Open();
    if (play) session.run->Require("Play", [](NUVIMavletPlayerCusto& c) { return c.Play(); });
  } catch (const nuvhost::HostError& error) {
    state.SkipWithError(error.what());
    return false;
  }
  return true;
}

// Frames of the playing turn: each iteration is one tick's redraw and the frame drawn for it.
void BM_WindowFrame(benchmark::State& state) {
  nuvtestsupport::TempDir scratch;
  Invocation invocation;
  if (!Prepare(state, scratch, invocation)) return;
  std::vector<double> ui, whole;
  {
    WindowSession session;
    if (!OpenSession(state, invocation, NUVApplicationHost::Clock::Virtual, true, session)) return;
    nuvhost::WindowPlayer& window = *session.window;
    window.Attach(*session.run);
    for (int i = 0; i < kWarmUpFrames; ++i) window.DrawFrame();
    for (auto _ : state) {
      // One tick of the turn: the camera moves and the viewer asks for a redraw.
      NUVApplicationHost::Advance(34);
      window.DrawFrame();
      ui.push_back(window.LastUiMs());
      whole.push_back(window.LastFrameMs());
    }
    window.Detach();
    session.run->Quit();
  }
  const double uiMs = Median(ui), frameMs = Median(whole);
  state.counters["ui_ms"] = uiMs;
  state.counters["frame_ms"] = frameMs;
  if (uiMs > kUiGoalMs)
    state.SkipWithError(("UI part of a frame " + std::to_string(uiMs) + " ms, above its goal " +
                         std::to_string(kUiGoalMs))
                            .c_str());
}
BENCHMARK(BM_WindowFrame)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames in which only the UI changes (the player paused, nothing moved: a hover, a tooltip,
// an edit in the panel): the time of the whole frame, which shows the view's picture kept from
// the last frame drawn instead of drawing the scene again.
void BM_WindowUiOnlyFrame(benchmark::State& state) {
  nuvtestsupport::TempDir scratch;
  Invocation invocation;
  if (!Prepare(state, scratch, invocation)) return;
  std::vector<double> whole;
  {
    // Not played: paused at the start.
    WindowSession session;
    if (!OpenSession(state, invocation, NUVApplicationHost::Clock::Virtual, false, session)) return;
    nuvhost::WindowPlayer& window = *session.window;
    window.Attach(*session.run);
    for (int i = 0; i < kWarmUpFrames; ++i) window.DrawFrame();
    for (auto _ : state) {
      window.DrawFrame();
      whole.push_back(window.LastFrameMs());
    }
    window.Detach();
    session.run->Quit();
  }
  state.counters["frame_ms"] = Median(whole);
}
BENCHMARK(BM_WindowUiOnlyFrame)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// The player paused in its window for 5 s on the real clock, ended by SIGTERM as a person's
// session manager would: the CPU time of the whole process as a share of one core.
void BM_IdleWhilePaused(benchmark::State& state) {
  nuvtestsupport::TempDir scratch;
  Invocation invocation;
  if (!Prepare(state, scratch, invocation)) return;
  double share = 0;
  for (auto _ : state) {
    // Not played: paused at the start.
    WindowSession session;
    if (!OpenSession(state, invocation, NUVApplicationHost::Clock::Real, false, session)) return;
    // The first second (the first frames, the GL compiling its shaders) is not idle time:
    // the 5 s after it are measured, from a thread of their own, while Run waits.
    double seconds = 0, spent = 0;
    std::thread measure([&seconds, &spent] {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      const double start = CpuS();
      const auto began = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(std::chrono::seconds(5));
      spent = CpuS() - start;
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
      ::kill(::getpid(), SIGTERM);
    });
    session.window->Run(*session.run);
    measure.join();
    share = spent / seconds;
    session.run->Quit();
  }
  state.counters["cpu_share_of_core"] = share;
  if (share > kIdleGoalShare)
    state.SkipWithError(
        ("CPU while paused " + std::to_string(share * 100) + " % of a core, above its goal 2 %")
            .c_str());
}
BENCHMARK(BM_IdleWhilePaused)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

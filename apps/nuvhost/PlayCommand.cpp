#include "PlayCommand.h"

#include <poll.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "NUVIMavletPlayerCusto.h"
#include "core/CommandLine.h"
#include "core/HostError.h"
#include "player/PlayerLoop.h"
#include "player/PlayerRun.h"
#include "player/SignalPipe.h"
#include "terminal/TerminalPlayer.h"
#include "window/WindowPlayer.h"

namespace nuvhost {

// Keeps a reference, not a copy: the invocation must outlive this object.
PlayCommand::PlayCommand(const Invocation& invocation) : invocation_(invocation) {}

void PlayCommand::Run() {
  std::unique_ptr<WindowPlayer> window;
  if (invocation_.display != Invocation::Display::Terminal) {
    std::string reason;
    window = WindowPlayer::Open(invocation_, reason);
    if (!window && invocation_.display == Invocation::Display::Window)
      throw HostError::Failure("--window: " + reason);
  }
  // With neither --window nor --terminal, a window that did not open is no error: `reason` is
  // dropped and play goes on below.
  if (window) {
    RunWindow(*window);
    return;
  }
  const bool terminal = ::isatty(STDOUT_FILENO) == 1;
  // Without a terminal nothing shows the view: it is not drawn.
  PlayerRun run(invocation_, NUVApplicationHost::Clock::Real, terminal);
  // Declared outside the try so that the HostError carrying it is thrown after the block; thrown
  // inside, it would reach the catch and abandon a run that has already quit.
  int quitSignal = 0;
  try {
    run.Open();
    run.Require("Play", [](NUVIMavletPlayerCusto& c) { return c.Play(); });
    if (terminal) {
      TerminalPlayer player(run, STDIN_FILENO, STDOUT_FILENO);
      player.Run();
      quitSignal = player.QuitSignal();
    } else {
      quitSignal = RunLines(run, stdout);
    }
    run.Quit();
  } catch (const HostError& error) {
    run.Abandon(error.what());
    throw;
  }
  // The person knows why the player quit: the status alone tells a caller.
  if (quitSignal != 0) throw HostError(128 + quitSignal, "");
}

void PlayCommand::RunWindow(WindowPlayer& window) {
  // A model that cannot be read opens the window all the same, with the error over an empty
  // view: one started from a desktop has no terminal to tell it to.
  PlayerRun run(invocation_, NUVApplicationHost::Clock::Real, true, WindowPlayer::ProcAddress,
                true);
  int quitSignal = 0;
  try {
    run.Open();
    run.Require("Play", [](NUVIMavletPlayerCusto& c) { return c.Play(); });
    window.Run(run);
    quitSignal = window.QuitSignal();
    run.Quit();
  } catch (const HostError& error) {
    run.Abandon(error.what());
    throw;
  }
  if (quitSignal != 0) throw HostError(128 + quitSignal, "");
  if (!run.ModelError().empty()) throw HostError::Failure(run.ModelError());
}

int PlayCommand::RunLines(PlayerRun& run, std::FILE* out) {
  SignalPipe signals;
  bool played = false;
  bool ended = false;
  run.SetReportListener([&](PlayerReports::Kind kind, int value) {
    if (kind != PlayerReports::Kind::State) return;
    // A 2 counts as the end only after a 1 or a 3: the reports 2, 1, 2 end the run at the last
    // one.
    if (value == 1 || value == 3) played = true;
    if (value == 2 && played) ended = true;
  });
  // The Play call is made: its reports are in the status already.
  played = run.Status().Playing();
  std::string shown;
  int signal = 0;
  for (;;) {
    const std::string text = run.Status().Text();
    if (text != shown) {
      std::fprintf(out, "%s\n", text.c_str());
      std::fflush(out);
      shown = text;
    }
    // Tested after the printing, so the status line of the ended run still comes out.
    if (ended) break;
    pollfd fd{signals.Fd(), POLLIN, 0};
    PlayerLoop::Step(std::span<pollfd>(&fd, 1));
    signal = signals.Take().quitSignal;
    if (signal != 0) break;
  }
  // The listener refers to locals of this call, so it is taken off before they go.
  run.SetReportListener({});
  return signal;
}

}  // namespace nuvhost

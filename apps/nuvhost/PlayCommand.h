#pragma once

#include <cstdio>

namespace nuvhost {

class PlayerRun;
class WindowPlayer;
struct Invocation;

// `nuvhost play`: the turntable on the real clock. In a window (WindowPlayer) when a display
// gives one (--window insists, --terminal never tries). Else, with a terminal on standard output,
// the view is shown live and the keyboard drives the player (TerminalPlayer). Without one, the
// status line is printed each time it changes, and the command quits when a run ends (the
// player paused after having played). Either way quitting clears the experience, so its
// settings are saved.
class PlayCommand {
 public:
  explicit PlayCommand(const Invocation& invocation);

  // Throws a HostError on failure, and one of status 128 + N without a message when signal N
  // (SIGINT, SIGTERM, SIGHUP) quit the player, after quitting as q does.
  void Run();

  // Without a terminal: prints to `out` until the run ends or SIGINT, SIGTERM or SIGHUP;
  // answers the signal that ended it, or 0.
  static int RunLines(PlayerRun& run, std::FILE* out);

 private:
  void RunWindow(WindowPlayer& window);

  const Invocation& invocation_;
};

}  // namespace nuvhost

#pragma once

#include <termios.h>

namespace nuvhost {

// The terminal of a live player: keys one at a time without echo (when the input is a
// terminal), the alternate screen with the cursor hidden. Everything is put back by the
// destructor, which every way out of the player passes through (quit, end of input, a signal
// turned into a quit, an error).
class TerminalGuard {
 public:
  TerminalGuard(int in, int out);
  ~TerminalGuard();
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  // Lines with echo and a visible cursor, for a text form; Resume goes back to keys.
  void Suspend();
  void Resume();

 private:
  void Write(const char* text);

  int in_;
  int out_;
  bool rawInput_ = false;
  bool suspended_ = false;
  termios saved_{};
  termios raw_{};
};

}  // namespace nuvhost

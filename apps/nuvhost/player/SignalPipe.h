#pragma once

namespace nuvhost {

// Turns the signals that end or resize a player (SIGINT, SIGTERM, SIGHUP, SIGWINCH) into bytes
// on a pipe its event loop waits on, so that the loop, not the handler, restores the terminal
// and ends the experience. One at a time in a process; the handlers in place before come back
// with its end.
class SignalPipe {
 public:
  struct Arrived {
    bool quit = false;     // SIGINT, SIGTERM or SIGHUP
    int quitSignal = 0;    // the first of those that came, for the exit status (128 + it)
    bool resized = false;  // SIGWINCH
  };

  SignalPipe();
  ~SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  // Readable when a signal came.
  int Fd() const;
  // The signals that came since the last call.
  Arrived Take();

  // "SIGINT", "SIGTERM", "SIGHUP", for messages.
  static const char* Name(int number);
};

}  // namespace nuvhost

#include "terminal/TerminalGuard.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nuvhost {

namespace {

const char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[2J\x1b[H";
const char kLeave[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

}  // namespace

TerminalGuard::TerminalGuard(int in, int out) : in_(in), out_(out) {
  if (::isatty(in_) && ::tcgetattr(in_, &saved_) == 0) {
    raw_ = saved_;
    // Keys as they come, unechoed; ^C and ^Z are keys too, so the player can quit cleanly
    // rather than be stopped with the terminal in this state. Output keeps its newline
    // translation.
    raw_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw_.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    raw_.c_cc[VMIN] = 1;
    raw_.c_cc[VTIME] = 0;
    rawInput_ = ::tcsetattr(in_, TCSANOW, &raw_) == 0;
  }
  Write(kEnter);
}

TerminalGuard::~TerminalGuard() {
  Write(kLeave);
  if (rawInput_) ::tcsetattr(in_, TCSANOW, &saved_);
}

void TerminalGuard::Suspend() {
  if (suspended_) return;
  suspended_ = true;
  if (rawInput_) ::tcsetattr(in_, TCSANOW, &saved_);
  Write("\x1b[0m\x1b[2J\x1b[H\x1b[?25h");
}

void TerminalGuard::Resume() {
  if (!suspended_) return;
  suspended_ = false;
  if (rawInput_) ::tcsetattr(in_, TCSANOW, &raw_);
  Write("\x1b[?25l\x1b[2J\x1b[H");
}

void TerminalGuard::Write(const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t written = ::write(out_, text, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace nuvhost

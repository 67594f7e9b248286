/*
 * Hands signals from their handler to the event loop through a pipe. The handler writes the
 * signal's number as one byte, the loop polls Fd, and Take empties the pipe and sums up what came.
 * The pipe's ends and the earlier handlers are globals, because a handler gets no object.
 */
#include "player/SignalPipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "core/HostError.h"

namespace nuvhost {

namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH};
const int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// Read inside the handler, hence the type; -1 means there is no pipe to write to.
volatile sig_atomic_t writeEnd = -1;
int readEnd = -1;
struct sigaction previous[kSignalCount];

void OnSignal(int number) {
  // The write may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  if (writeEnd >= 0) {
    // A full pipe already holds word of a signal.
    const ssize_t ignored = ::write(writeEnd, &byte, 1);
    (void)ignored;
  }
  errno = saved;
}

}  // namespace

SignalPipe::SignalPipe() {
  int ends[2];
  // Non-blocking at both ends: the handler cannot hang on a full pipe, and Take's read returns
  // once the pipe is empty.
  if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
    throw HostError::Failure("cannot make the signal pipe");
  readEnd = ends[0];
  writeEnd = ends[1];
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking read (the settings form) returns, and the loop sees the signal.
  action.sa_flags = 0;
  // Last, so that the first signal already finds the pipe.
  for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &action, &previous[i]);
}

SignalPipe::~SignalPipe() {
  // The old handlers return before the pipe closes, so OnSignal cannot write to a closed
  // descriptor.
  for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &previous[i], nullptr);
  const int end = writeEnd;
  writeEnd = -1;
  ::close(end);
  ::close(readEnd);
  readEnd = -1;
}

int SignalPipe::Fd() const {
  return readEnd;
}

SignalPipe::Arrived SignalPipe::Take() {
  Arrived arrived;
  unsigned char bytes[64];
  for (;;) {
    const ssize_t count = ::read(readEnd, bytes, sizeof bytes);
    if (count <= 0) break;
    for (ssize_t i = 0; i < count; ++i) {
      // Bytes for SIGWINCH, SIGTERM, SIGINT give resized and quitSignal 15; the later SIGINT is
      // dropped.
      if (bytes[i] == SIGWINCH)
        arrived.resized = true;
      else if (!arrived.quit) {
        arrived.quit = true;
        arrived.quitSignal = bytes[i];
      }
    }
  }
  return arrived;
}

const char* SignalPipe::Name(int number) {
  switch (number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

}  // namespace nuvhost

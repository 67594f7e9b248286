#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <type_traits>

// Runs work() in a process of its own, so that the peak memory it reads of itself is that work's
// alone, and gives the figures it made. Figures is copied as bytes through a pipe: a trivially
// copyable struct with a `char error[N]` that stays empty unless something failed.
template <typename Figures, typename Work>
Figures InOwnProcess(Work work) {
  static_assert(std::is_trivially_copyable_v<Figures>);
  Figures figures{};
  int fds[2];
  if (::pipe(fds) != 0) {
    std::snprintf(figures.error, sizeof figures.error, "pipe: %s", std::strerror(errno));
    return figures;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const Figures mine = work();
    const bool sent = ::write(fds[1], &mine, sizeof mine) == static_cast<ssize_t>(sizeof mine);
    ::_exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  if (pid < 0 || ::read(fds[0], &figures, sizeof figures) != static_cast<ssize_t>(sizeof figures))
    std::snprintf(figures.error, sizeof figures.error, "the measuring process failed");
  ::close(fds[0]);
  if (pid > 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return figures;
}

/*
 * Runs a child process and follows it without blocking its caller. The constructor spawns it with
 * standard error on a pipe, Poll drains that pipe through Take and reaps the child, and Cancel
 * terminates and reaps one still running. A positive pid_ marks a child not yet reaped, so both
 * endings reset it, and no later signal or wait can hit a reused pid.
 */
#include "window/BackgroundRecord.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace nuvhost {

// Needs at least one argument, since args[0] is the program to run and is named in the error.
BackgroundRecord::BackgroundRecord(const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error_ = std::string("record: no pipe: ") + std::strerror(errno);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The copy on descriptor 2 loses close-on-exec, so it survives the exec while both original pipe
  // ends close.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // The record draws its progress bar on a pipe too when asked: the window shows it.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "NUV_RECORD_PROGRESS=", 20) != 0) env.emplace_back(*e);
  env.emplace_back("NUV_RECORD_PROGRESS=1");
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  // Pointers are taken only once env is complete, as growing it could move the strings they point
  // into.
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // The program's path is used as given, without a PATH search. Failure comes back as the return
  // value, not in errno.
  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    pid_ = -1;
    ::close(fds[0]);
    error_ = "record: cannot run " + args[0] + ": " + std::strerror(spawned);
    return;
  }
  fd_ = fds[0];
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

BackgroundRecord::~BackgroundRecord() {
  Cancel();
}

void BackgroundRecord::Take(const std::string& text) {
  // A read may stop in mid-line, so the unfinished rest waits here for the next call.
  pending_ += text;
  // Lines end in \n; the progress bar redraws itself after \r.
  std::size_t at;
  while ((at = pending_.find_first_of("\r\n")) != std::string::npos) {
    const std::string line = pending_.substr(0, at);
    pending_.erase(0, at + 1);
    const std::size_t percent = line.find('%');
    const std::size_t close = line.find("] ");
    if (line.rfind("recording [", 0) == 0 && close != std::string::npos && percent > close) {
      // A line "recording [==  ] 42%" gives 0.42.
      progress_ = std::atof(line.c_str() + close + 2) / 100.0;
    } else {
      // The bar's own escape (erase to the end of the line) is no message.
      std::string words = line;
      if (words.rfind("\x1b[K", 0) == 0) words.erase(0, 3);
      if (!words.empty() && words.rfind("recording [", 0) != 0) error_ = words;
    }
  }
}

bool BackgroundRecord::Poll() {
  if (pid_ <= 0) return true;
  char bytes[4096];
  for (;;) {
    const ssize_t count = ::read(fd_, bytes, sizeof bytes);
    if (count > 0) {
      Take(std::string(bytes, static_cast<std::size_t>(count)));
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    break;
  }
  int status = 0;
  const pid_t done = ::waitpid(pid_, &status, WNOHANG);
  if (done != pid_) return false;
  // Ends a last line that came without a newline, so that its message is kept.
  Take("\n");
  // Exit code 3 stays 3, while death by signal 9 gives 137.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (status_ != 0 && error_.empty())
    error_ = "record: ended with status " + std::to_string(status_);
  pid_ = -1;
  ::close(fd_);
  fd_ = -1;
  return true;
}

void BackgroundRecord::Cancel() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    status_ = 128 + SIGTERM;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace nuvhost

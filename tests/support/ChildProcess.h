#pragma once

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace nuvhost {

// Starts words[0] (a path, or a name found on the PATH) with `words` as its arguments and this
// process's environment plus `extra` (NAME=value each), standard output into the file `out` and
// standard error into `err` (an empty name keeps ours; err == out puts both in one file). The
// child's pid, or -1 when it could not be started.
inline pid_t StartChild(std::vector<std::string> words, const std::string& out,
                        const std::string& err, std::vector<std::string> extra = {}) {
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  for (std::string& e : extra) env.push_back(e.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int flags = O_WRONLY | O_CREAT | O_TRUNC;
  if (!out.empty())
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), flags, 0644);
  if (!err.empty() && err == out)
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  else if (!err.empty())
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), flags, 0644);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// As StartChild, with both standard output and error into `out`, as a user who may write only
// what is his: nobody (65534) when we are root, who may write any file, ourselves otherwise. The
// files and folders it is given must let nobody in.
constexpr uid_t kNobody = 65534;
inline pid_t StartUnprivileged(std::vector<std::string> words, const std::string& out) {
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0 || ::dup2(fd, STDERR_FILENO) < 0) ::_exit(127);
  if (::geteuid() == 0 &&
      (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
       ::setresuid(kNobody, kNobody, kNobody) != 0))
    ::_exit(126);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

// Whether the user StartUnprivileged runs as may run `program`: a build in a folder closed to
// others (a clone in a private temporary folder) is out of his reach.
inline bool UnprivilegedMayRun(const std::string& program) {
  if (::geteuid() != 0) return true;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0)
      ::_exit(2);
    ::_exit(::access(program.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// When we are root, gives `files` to the user StartUnprivileged runs as and lets him make files
// in `folders`; false when that fails.
inline bool GiveToUnprivileged(const std::vector<std::string>& files,
                               const std::vector<std::string>& folders) {
  if (::geteuid() != 0) return true;
  for (const std::string& file : files)
    if (::chown(file.c_str(), kNobody, kNobody) != 0) return false;
  for (const std::string& folder : folders)
    if (::chmod(folder.c_str(), 0777) != 0) return false;
  return true;
}

// The exit status of a child, 128 + N for an end by signal N (as a shell tells it); -1 when
// pid is no child of ours.
inline int WaitChild(pid_t pid) {
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

}  // namespace nuvhost

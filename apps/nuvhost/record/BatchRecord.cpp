#include "record/BatchRecord.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/CommandLine.h"
#include "core/ErrorWords.h"
#include "core/HostError.h"
#include "player/SignalPipe.h"
#include "record/BatchNames.h"
#include "record/FrameRenderers.h"

namespace nuvhost {

namespace {

using Clock = std::chrono::steady_clock;

// How long models told to stop have to remove what they began before they are killed.
constexpr auto kStopGrace = std::chrono::seconds(10);

// Start fills pid and fd, and the loop in Run sets them back to -1 once the process is reaped.
struct Model {
  std::string path;    // as given
  std::string output;  // DIR/<name>.<ext>, or DIR/<name>/ for PNG frames
  pid_t pid = -1;
  int fd = -1;  // its standard output and error
  std::string said;
  Clock::time_point started;
  // Both stay false for a model never started or stopped after a signal, so it counts neither as
  // recorded nor as failed.
  bool recorded = false;
  bool failed = false;
};

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

// Starts `program record MODEL -o OUTPUT OPTIONS...`: no shell between, standard input empty,
// standard output and error into a pipe of ours, the signals as a new process has them but
// SIGPIPE, ignored. The run ends with this process too (SIGTERM, so that it removes its
// temporary file), however this process ends; what it says then goes nowhere rather than
// kill it before it tidied up.
void Start(const std::string& program, const std::vector<std::string>& forwarded, Model& model) {
  // A model whose name begins with '-' goes last, after "--", where no option is looked for.
  const bool dashed = model.path.starts_with("-");
  std::vector<std::string> words = {"nuvhost", "record"};
  if (!dashed) words.push_back(model.path);
  words.insert(words.end(), {"-o", model.output});
  words.insert(words.end(), forwarded.begin(), forwarded.end());
  if (dashed) words.insert(words.end(), {"--", model.path});
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const auto cannot = [&model](int error) {
    return HostError::Failure(model.path + ": cannot start its run: " + std::strerror(error));
  };

  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw cannot(errno);
  // Tells the exec's failure (its errno), or closes at the exec's success.
  int told[2];
  if (::pipe2(told, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(ends[0]);
    ::close(ends[1]);
    throw cannot(error);
  }
  const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t parent = ::getpid();
  // No handler of ours runs in the child before its signals are the defaults again.
  sigset_t all;
  sigfillset(&all);
  sigset_t before;
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t pid = input < 0 ? -1 : ::fork();
  if (pid == 0) {
    // Only what is safe between fork and exec from here.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // This process may have ended before the line above: the run would then never be told.
    if (::getppid() != parent) ::_exit(128 + SIGTERM);
    const auto onto = [](int from, int to) {
      // The same descriptor only loses its close-on-exec.
      if (from == to) return ::fcntl(to, F_SETFD, 0);
      return ::dup2(from, to);
    };
    onto(input, STDIN_FILENO);
    onto(ends[1], STDOUT_FILENO);
    onto(ends[1], STDERR_FILENO);
    struct sigaction defaults = {};
    defaults.sa_handler = SIG_DFL;
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGWINCH})
      ::sigaction(number, &defaults, nullptr);
    struct sigaction ignored = {};
    ignored.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignored, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(program.c_str(), argv.data(), environ);
    const int error = errno;
    if (::write(told[1], &error, sizeof error) < 0) ::_exit(127);
    ::_exit(127);
  }
  const int forkError = pid < 0 ? errno : 0;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (input >= 0) ::close(input);
  ::close(ends[1]);
  ::close(told[1]);
  int error = forkError;
  if (pid > 0) {
    ssize_t got = 0;
    do got = ::read(told[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof error)) error = 0;
    if (error != 0) ::waitpid(pid, nullptr, 0);
  }
  ::close(told[0]);
  if (error != 0) {
    ::close(ends[0]);
    model.pid = -1;
    throw cannot(error);
  }
  model.pid = pid;
  ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
  model.fd = ends[0];
  model.started = Clock::now();
}

// Reads what a model's run has said so far; false at its end.
bool Drain(Model& model) {
  char buffer[4096];
  for (;;) {
    // The pipe does not block, so EAGAIN means empty for now and 0 means that every writer has
    // closed it.
    const ssize_t got = ::read(model.fd, buffer, sizeof buffer);
    if (got > 0) {
      // What a run says is a few lines; a run that says far more is cut to its last part.
      model.said.append(buffer, static_cast<std::size_t>(got));
      // The tail is kept because report takes the last line as the reason for a failure.
      if (model.said.size() > 65536) model.said.erase(0, model.said.size() - 32768);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return got < 0 && errno == EAGAIN;
  }
}

// Blank lines are dropped and a last line without a newline still counts: "a\r\n\nb" gives a and
// b.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(ErrorWords::Printable(line));
    start = end + 1;
  }
  return lines;
}

std::string SignalName(int number) {
  const char* name = sigabbrev_np(number);
  return name ? std::string("SIG") + name : "signal " + std::to_string(number);
}

// A run killed before it could tidy up leaves its temporary file (NAME.XXXXXX.part) beside
// its output, or its frames' in its folder.
void RemoveTemporaries(const std::string& output) {
  namespace fs = std::filesystem;
  // Run marks a frames folder by a trailing slash. There the prefix is empty and every .part file
  // goes; for DIR/x.mp4 only names that begin with "x.mp4." do, which spares the other models in
  // the same folder.
  const bool frames = !output.empty() && output.back() == '/';
  const fs::path folder = frames ? fs::path(output) : fs::path(output).parent_path();
  const std::string prefix = frames ? "" : fs::path(output).filename().string() + ".";
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix) && name.ends_with(".part")) fs::remove(entry.path(), error);
  }
}

}  // namespace

BatchRecord::BatchRecord(const Invocation& invocation, std::string program, std::FILE* out)
    : invocation_(invocation), program_(std::move(program)), out_(out) {}

int BatchRecord::DefaultJobs() {
  cpu_set_t set;
  int processors = 0;
  // If the mask cannot be read, hardware_concurrency stands in; it may return 0, which the lower
  // bound of 1 covers, as it does for one processor, where 1 / 2 is 0.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) processors = CPU_COUNT(&set);
  if (processors <= 0) processors = static_cast<int>(std::thread::hardware_concurrency());
  return std::max(1, processors / 2);
}

void BatchRecord::Run() {
  const ShardSpec::Shard shard = invocation_.shard
                                     ? invocation_.shard->Resolve(invocation_.shardCount, ::getenv)
                                     : ShardSpec::Shard{};
  // Named over the whole list, so that every shard gives a model the same name.
  const std::vector<std::string> names = BatchNames::Of(invocation_.models);
  // A sheet is one PNG file per model; other PNG frames a folder each.
  const bool frames = invocation_.format == RecordFormat::Kind::Png && !invocation_.sheet;
  std::vector<Model> models;
  for (std::size_t i = 0; i < invocation_.models.size(); ++i) {
    if (!shard.Takes(i)) continue;
    Model model;
    model.path = invocation_.models[i];
    model.output = invocation_.output + names[i] +
                   (frames ? "/" : "." + std::string(RecordFormat::Extension(invocation_.format)));
    models.push_back(std::move(model));
  }
  const std::string shardWords = invocation_.shard ? " (shard " + std::to_string(shard.index) +
                                                         "/" + std::to_string(shard.count) + ")"
                                                   : "";
  if (models.empty()) {
    // Only a shard can be empty: a list of fewer models than shards.
    std::fprintf(out_, "no models in shard %d/%d of a list of %zu\n", shard.index, shard.count,
                 invocation_.models.size());
    std::fflush(out_);
    return;
  }
  std::error_code made;
  std::filesystem::create_directories(invocation_.output, made);
  if (made)
    throw HostError::Failure(ErrorWords::Cut(invocation_.output) +
                             ": cannot make the folder: " + made.message());

  const std::size_t jobs =
      static_cast<std::size_t>(invocation_.jobs > 0 ? invocation_.jobs : DefaultJobs());
  const Clock::time_point begun = Clock::now();
  SignalPipe signals;
  int stopSignal = 0;
  Clock::time_point stopAt;
  bool killed = false;
  std::size_t next = 0;
  std::size_t ended = 0;
  std::size_t failed = 0;
  std::vector<Model*> running;

  const auto report = [&](Model& model, int status) {
    ++ended;
    const std::vector<std::string> lines = LinesOf(model.said);
    std::string line = "[" + std::to_string(ended) + "/" + std::to_string(models.size()) + "] ";
    std::size_t told = lines.size();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      model.recorded = true;
      line += ErrorWords::Printable(model.path) + " -> " + ErrorWords::Printable(model.output) +
              " (" + Seconds(SecondsSince(model.started)) + ")";
    } else {
      const bool stopped = stopSignal != 0 && (WIFSIGNALED(status) || WEXITSTATUS(status) > 128);
      if (!stopped) ++failed;
      model.failed = !stopped;
      line += ErrorWords::Printable(model.path) + (stopped ? ": stopped: " : ": failed: ");
      std::string why;
      if (!lines.empty()) {
        why = lines.back();
        if (why.starts_with("nuvhost: ")) why.erase(0, 9);
        // Its line names it already, as the summary does.
        const std::string named = ErrorWords::Printable(model.path) + ": ";
        if (why.starts_with(named)) why.erase(0, named.size());
        told = lines.size() - 1;
      }
      if (WIFSIGNALED(status)) {
        const std::string ending = "ended by " + SignalName(WTERMSIG(status));
        why = why.empty() ? ending : why + " (" + ending + ")";
      } else if (why.empty()) {
        why = "its run ended with status " + std::to_string(WEXITSTATUS(status));
      }
      line += why;
    }
    std::fprintf(out_, "%s\n", line.c_str());
    // What else it said (warnings) follows, indented.
    for (std::size_t i = 0; i < told; ++i) std::fprintf(out_, "    %s\n", lines[i].c_str());
    std::fflush(out_);
  };

  // The runs at once share the processors' renderers, unless told how many each has.
  std::vector<std::string> forwarded = invocation_.forwarded;
  if (!invocation_.renderThreads) {
    const auto runs = static_cast<int>(std::max<std::size_t>(std::min(jobs, models.size()), 1));
    forwarded.insert(
        forwarded.end(),
        {"--render-threads", std::to_string(std::max(1, FrameRenderers::DefaultThreads() / runs))});
  }

  try {
    while (!running.empty() || (stopSignal == 0 && next < models.size())) {
      while (stopSignal == 0 && next < models.size() && running.size() < jobs) {
        Model& model = models[next++];
        Start(program_, forwarded, model);
        running.push_back(&model);
      }
      std::vector<pollfd> fds;
      fds.push_back({signals.Fd(), POLLIN, 0});
      for (const Model* model : running) fds.push_back({model->fd, POLLIN, 0});
      // A run ends when its process does: its pipe may stay open in a process it left behind.
      ::poll(fds.data(), fds.size(), 100);
      const int arrived = signals.Take().quitSignal;
      if (arrived != 0) {
        if (stopSignal == 0) {
          stopSignal = arrived;
          stopAt = Clock::now() + kStopGrace;
        }
        for (const Model* model : running) ::kill(model->pid, arrived);
      }
      if (stopSignal != 0 && !killed && Clock::now() >= stopAt) {
        killed = true;
        for (const Model* model : running) ::kill(model->pid, SIGKILL);
      }
      for (auto it = running.begin(); it != running.end();) {
        Model& model = **it;
        Drain(model);
        int status = 0;
        if (::waitpid(model.pid, &status, WNOHANG) != model.pid) {
          ++it;
          continue;
        }
        Drain(model);
        ::close(model.fd);
        model.fd = -1;
        model.pid = -1;
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && killed)
          RemoveTemporaries(model.output);
        report(model, status);
        it = running.erase(it);
      }
    }
  } catch (const HostError&) {
    // A run that could not start: the ones started end as if stopped.
    for (const Model* model : running) {
      ::kill(model->pid, SIGTERM);
      int status = 0;
      ::waitpid(model->pid, &status, 0);
      ::close(model->fd);
    }
    throw;
  }

  std::size_t recorded = 0;
  for (const Model& model : models) recorded += model.recorded ? 1 : 0;
  const std::string elapsed = Seconds(SecondsSince(begun));
  if (stopSignal != 0) {
    std::fprintf(out_, "stopped by %s: %zu of %zu models recorded%s\n",
                 SignalPipe::Name(stopSignal), recorded, models.size(), shardWords.c_str());
    std::fflush(out_);
    throw HostError(128 + stopSignal, "");
  }
  const std::string folder = ErrorWords::Printable(invocation_.output);
  if (failed == 0) {
    std::fprintf(out_, "%zu %s recorded into %s in %s%s\n", recorded,
                 recorded == 1 ? "model" : "models", folder.c_str(), elapsed.c_str(),
                 shardWords.c_str());
    std::fflush(out_);
    return;
  }
  // In the order given, whichever ended first.
  std::string list;
  for (const Model& model : models)
    if (model.failed) list += (list.empty() ? "" : ", ") + ErrorWords::Printable(model.path);
  std::fprintf(out_, "%zu of %zu models recorded into %s in %s%s; failed: %s\n", recorded,
               models.size(), folder.c_str(), elapsed.c_str(), shardWords.c_str(), list.c_str());
  std::fflush(out_);
  throw HostError::Failure(std::to_string(failed) + " of " + std::to_string(models.size()) +
                           " models failed");
}

}  // namespace nuvhost

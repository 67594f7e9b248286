#include "model/ModelImport.h"

#include <unistd.h>

// The child process that reads a model; a build without processes (the web page's) reads it in
// its own, where a model that takes too much ends in the page's memory error.
#ifdef NUV_HAVE_IMPORT_CHILD
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <optional>
#include <string_view>

#include "model/ImportAnswer.h"
#include "model/ModelLoader.h"

// The sanitizers reserve terabytes of address space for their shadow memory, so a limit on the
// address space stops them from working at all: under them only the resident memory is watched.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NUV_IMPORT_LIMIT_ADDRESS_SPACE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define NUV_IMPORT_LIMIT_ADDRESS_SPACE 0
#endif
#endif
#ifndef NUV_IMPORT_LIMIT_ADDRESS_SPACE
#define NUV_IMPORT_LIMIT_ADDRESS_SPACE 1
#endif

namespace nuvhost::model {

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1024} * 1024;

std::string Megabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

}  // namespace

#ifdef NUV_HAVE_IMPORT_CHILD
namespace {

using Clock = std::chrono::steady_clock;

// The child's exit status when an allocation failed: the memory limit, not a crash.
constexpr int kOutOfMemoryStatus = 86;
// How often the child's resident memory is looked at.
constexpr int kWatchMs = 20;

std::string SignalName(int signal) {
  const char* abbrev = ::sigabbrev_np(signal);
  return abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(signal);
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

// The number of a "key: N ..." line of a /proc/<pid> file (status counts in kB, io in bytes).
std::optional<std::uint64_t> ProcNumber(const std::string& file, std::string_view key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, key.size(), key) != 0 || line.size() <= key.size() ||
        line[key.size()] != ':')
      continue;
    unsigned long long number = 0;
    if (std::sscanf(line.c_str() + key.size() + 1, "%llu", &number) != 1) return std::nullopt;
    return static_cast<std::uint64_t>(number);
  }
  return std::nullopt;
}

// A "Key:  N kB" line of /proc/<pid>/status, in bytes.
std::optional<std::uint64_t> StatusBytes(const std::string& file, std::string_view key) {
  const std::optional<std::uint64_t> kb = ProcNumber(file, key);
  return kb ? std::optional<std::uint64_t>(*kb * 1024) : std::nullopt;
}

// --- The child ---------------------------------------------------------------------------------

bool WriteAll(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

[[noreturn]] void OutOfMemory() {
  ::_exit(kOutOfMemoryStatus);
}

// Cuts the child off from everything of the host's but the pipe: no terminal (its own session,
// standard streams on /dev/null, so the importer's messages and assertions go nowhere), no
// other open file, no core file, and no life beyond the host's.
void Isolate(pid_t host, int& out) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != host) ::_exit(1);
  ::setsid();
  // Out of the way of the standard streams first, should the host have closed one of them.
  const int kept = 3;
  const int moved = ::fcntl(out, F_DUPFD, kept);
  const int null = ::open("/dev/null", O_RDWR);
  if (moved < 0 || null < 0) ::_exit(1);
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(null, fd);
  if (moved != kept && ::dup2(moved, kept) < 0) ::_exit(1);
  out = kept;
  if (::close_range(kept + 1, ~0u, 0) != 0) {
    for (int fd = kept + 1; fd < 1024; ++fd) ::close(fd);
  }
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
}

void LimitMemory(std::uint64_t bytes) {
  std::set_new_handler(OutOfMemory);
#if NUV_IMPORT_LIMIT_ADDRESS_SPACE
  // On top of what the host has mapped already, which the child shares.
  const std::uint64_t mapped = StatusBytes("/proc/self/status", "VmSize").value_or(0);
  const rlimit limit{static_cast<rlim_t>(mapped + bytes), static_cast<rlim_t>(mapped + bytes)};
  ::setrlimit(RLIMIT_AS, &limit);
#else
  (void)bytes;
#endif
}

[[noreturn]] void RunChild(const std::string& path, const ImportLimits& limits, pid_t host,
                           int out) {
  Isolate(host, out);
  LimitMemory(limits.memoryMb * kMiB);
  // The window's tests make an import take its time, to watch what the window does meanwhile.
  if (const char* delay = std::getenv("NUV_TEST_IMPORT_DELAY_MS"))
    ::usleep(static_cast<useconds_t>(std::strtoul(delay, nullptr, 10) * 1000));
  Scene scene;
  std::string error, warning;
  bool sent;
  if (ModelLoader::Load(path, scene, error, &warning, limits.textureSide)) {
    warning = warning.substr(0, ImportAnswer::kMaxMessage);
    ImportAnswer::Counts counts{scene.Vertices().size(),
                                scene.Indices().size(),
                                scene.Points().size(),
                                scene.Lines().size(),
                                0,
                                static_cast<std::uint32_t>(warning.size()),
                                scene.Materials().size()};
    for (const Texture& texture : scene.Textures()) counts.textureBytes += 8 + texture.rgba.size();
    const std::string header = ImportAnswer::SceneHeader(scene.GetUp(), counts);
    sent = WriteAll(out, header.data(), header.size());
    sent = sent && WriteAll(out, scene.Vertices().data(), scene.Vertices().size() * sizeof(Vertex));
    sent = sent &&
           WriteAll(out, scene.Indices().data(), scene.Indices().size() * sizeof(std::uint32_t));
    for (const auto* list : {&scene.Points(), &scene.Lines()})
      sent = sent && WriteAll(out, list->data(), list->size() * sizeof(Vertex));
    sent = sent &&
           WriteAll(out, scene.Materials().data(), scene.Materials().size() * sizeof(Material));
    for (const Texture& texture : scene.Textures()) {
      const std::string bytes = ImportAnswer::TextureBytes(texture);
      sent = sent && WriteAll(out, bytes.data(), bytes.size());
    }
    sent = sent && WriteAll(out, warning.data(), warning.size());
  } else {
    const std::string answer = ImportAnswer::Error(error);
    sent = WriteAll(out, answer.data(), answer.size());
  }
  ::_exit(sent ? 0 : 1);
}

// --- The host ----------------------------------------------------------------------------------

enum class Stop { None, Time, Memory, Answer, Cancelled };

}  // namespace
#endif

std::string ImportProgress::Line(const std::string& path) const {
  if (answerBytes > 0)
    return path + ": receiving " + Megabytes(answerBytes) +
           (answerTotal > 0 ? " of " + Megabytes(answerTotal) : "") + " MB";
  // The importer reads a little besides the file (its libraries' data): past the file's size,
  // reading is done.
  if (fileBytes > 0 && bytesRead >= fileBytes) return path + ": making the meshes";
  return path + ": reading " + Megabytes(std::min(bytesRead, fileBytes)) + " of " +
         Megabytes(fileBytes) + " MB";
}

std::uint64_t ImportLimits::DefaultMemoryMb() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 4096;
  return std::max<std::uint64_t>(
      1, static_cast<std::uint64_t>(pages) / 2 * static_cast<std::uint64_t>(pageSize) / kMiB);
}

int ImportLimits::TextureSideFor(int width, int height) {
  constexpr int kLeast = 2048;
  const long long twice = 2LL * std::max({width, height, 0});
  return static_cast<int>(std::clamp<long long>(twice, kLeast, Texture::kMaxSide));
}

bool ModelImport::Load(const std::string& path, const ImportLimits& limits, Scene& scene,
                       std::string& error, std::string* warning) {
#ifndef NUV_HAVE_IMPORT_CHILD
  return ModelLoader::Load(path, scene, error, warning, limits.textureSide);
#else
  if (warning != nullptr) warning->clear();
  // Settled here, where the answer is plain, and so that the child never opens a FIFO.
  if (!ModelLoader::CheckFile(path, error)) return false;

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    error = path + ": cannot start the importer: " + std::strerror(errno);
    return false;
  }
  const std::uint64_t memoryBytes = std::max<std::uint64_t>(limits.memoryMb, 1) * kMiB;
  // What the host holds now; the child starts out sharing it.
  const std::uint64_t hostResident = StatusBytes("/proc/self/status", "VmRSS").value_or(0);
  const pid_t host = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    error = path + ": cannot start the importer: " + std::strerror(errno);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return false;
  }
  if (child == 0) {
    ::close(pipeFds[0]);
    RunChild(path, limits, host, pipeFds[1]);
  }
  ::close(pipeFds[1]);
  const int in = pipeFds[0];

  const std::string statusFile = "/proc/" + std::to_string(child) + "/status";
  const std::string ioFile = "/proc/" + std::to_string(child) + "/io";
  ImportProgress progress;
  {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
      progress.fileBytes = static_cast<std::uint64_t>(info.st_size);
  }
  // Within what the clock can count.
  const double seconds = limits.seconds > 0 ? std::min(limits.seconds, 1e8) : 0.0;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(seconds));
  ImportAnswer answer(memoryBytes + 64, limits.textureSide);
  Stop stop = Stop::None;
  bool open = true;
  int status = 0;
  for (;;) {
    if (!open) {
      const pid_t done = ::waitpid(child, &status, WNOHANG);
      if (done == child || (done < 0 && errno != EINTR)) break;
    }
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
      stop = Stop::Time;
    } else {
      const auto resident = StatusBytes(statusFile, "VmRSS");
      if (resident && *resident > hostResident + memoryBytes) stop = Stop::Memory;
    }
    if (stop == Stop::None && limits.cancelled && limits.cancelled()) stop = Stop::Cancelled;
    if (stop != Stop::None) break;
    if (limits.onProgress) {
      if (const auto read = ProcNumber(ioFile, "rchar")) progress.bytesRead = *read;
      progress.answerBytes = answer.Received();
      progress.answerTotal = answer.Promised();
      limits.onProgress(progress);
    }
    const int waitMs = static_cast<int>(std::clamp<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1, 1, kWatchMs));
    pollfd ready{in, POLLIN, 0};
    const int events = ::poll(open ? &ready : nullptr, open ? 1 : 0, waitMs);
    if (events <= 0 || !open) continue;
    char buffer[65536];
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) {
      open = false;
    } else if (!answer.Add(buffer, static_cast<std::size_t>(got))) {
      stop = Stop::Answer;
      break;
    }
  }
  ::close(in);
  if (stop != Stop::None) {
    ::kill(child, SIGKILL);
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }

  if (stop == Stop::Cancelled) {
    error = path + ": loading cancelled";
    return false;
  }
  const std::string importer = path + ": the importer ";
  if (stop == Stop::Time) {
    error = importer + "gave up after " + Seconds(limits.seconds) + " s";
    return false;
  }
  if (stop == Stop::Memory || (stop == Stop::Answer && answer.TooLarge()) ||
      (WIFEXITED(status) && WEXITSTATUS(status) == kOutOfMemoryStatus)) {
    error = importer + "needed more than " + std::to_string(memoryBytes / kMiB) + " MB";
    return false;
  }
  if (stop == Stop::None && WIFSIGNALED(status)) {
    error = importer + "crashed (" + SignalName(WTERMSIG(status)) + ")";
    return false;
  }
  if (stop == Stop::None && WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    error = importer + "failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    return false;
  }
  std::string message;
  if (stop == Stop::Answer || !answer.Read(path, scene, message, warning)) {
    error = importer + "gave an answer that makes no sense";
    return false;
  }
  error = message;
  return message.empty();
#endif
}

}  // namespace nuvhost::model

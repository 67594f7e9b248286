#include "HostPlatform/settings/NUVSettingFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "HostPlatform/settings/NUVSettingFault.h"

namespace {

using Step = NUVSettingFault::Step;

// Closes the descriptor it holds on every path out of a save.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int f) : fd(f) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
  // Closes now, answering whether the close reported an error.
  bool Close() {
    const int f = fd;
    fd = -1;
    return close(f) == 0;
  }
};

// Whether `step` fails now, by the fault switch; errno then says why.
bool Injected(bool faults, Step step) {
  if (!faults || !NUVSettingFault::Trip(step)) return false;
  errno = EIO;
  return true;
}

int Retrying(int (*call)(int), int fd) {
  int result;
  do result = call(fd);
  while (result < 0 && errno == EINTR);
  return result;
}

int LockExclusive(int fd) {
  int result;
  do result = flock(fd, LOCK_EX);
  while (result < 0 && errno == EINTR);
  return result;
}

bool WriteAll(int fd, const std::string& bytes) {
  const char* at = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = write(fd, at, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    at += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

NUVSettingFile::NUVSettingFile(std::string directory, const std::string& name)
    : directory_(std::move(directory)),
      path_(directory_.empty() ? std::string() : directory_ + "/" + name + ".toml") {}

bool NUVSettingFile::Parse(std::string_view text, const std::string& path, toml::table& table,
                           std::string& error) {
  try {
    table = toml::parse(text, std::string_view(path));
    return true;
  } catch (const toml::parse_error& failure) {
    const toml::source_position at = failure.source().begin;
    error = OneLine(path + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " +
                    std::string(failure.description()));
    return false;
  }
}

void NUVSettingFile::Report(const std::string& message) const {
  std::fprintf(stderr, "%s\n", message.c_str());
}

NUVSettingFile::ReadResult NUVSettingFile::ReadBytes(std::string& bytes, unsigned& mode) const {
  bytes.clear();
  if (path_.empty()) return ReadResult::Absent;
  Descriptor file(open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return errno == ENOENT ? ReadResult::Absent : ReadResult::Failed;
  struct stat status {};
  if (fstat(file.fd, &status) == 0) mode = status.st_mode & 07777;
  char buffer[8192];
  for (;;) {
    const ssize_t got = read(file.fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return ReadResult::Failed;
    }
    if (got == 0) return ReadResult::Read;
    bytes.append(buffer, static_cast<size_t>(got));
  }
}

bool NUVSettingFile::SetAside(const std::string& error) const {
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = path_ + ".damaged-" + stamp;
  for (int attempt = 1; attempt <= 1000; ++attempt) {
    const std::string aside = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    int moved = renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
    if (moved < 0 && (errno == EINVAL || errno == ENOSYS)) {
      // The file system cannot refuse to replace on rename: a hard link can.
      moved = link(path_.c_str(), aside.c_str());
      if (moved == 0) unlink(path_.c_str());
    }
    if (moved == 0) {
      Report(error + " (damaged file set aside as " + aside + ")");
      return true;
    }
    if (errno != EEXIST) break;
  }
  Report(error + " (damaged file kept in place: " + std::strerror(errno) + ")");
  return false;
}

toml::table NUVSettingFile::Load() const {
  std::string bytes;
  unsigned mode = 0;
  ReadResult result = ReadBytes(bytes, mode);
  if (result == ReadResult::Failed) Report(path_ + ": cannot read: " + std::strerror(errno));
  if (result != ReadResult::Read) return {};
  toml::table table;
  std::string error;
  if (Parse(bytes, path_, table, error)) return table;

  // Another process may be setting the same file aside or replacing it: decide under the lock,
  // so that only one of them reports the damage.
  Descriptor lock(open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (lock.fd < 0 || LockExclusive(lock.fd) < 0) {
    Report(error);
    return {};
  }
  result = ReadBytes(bytes, mode);
  if (result == ReadResult::Failed) Report(path_ + ": cannot read: " + std::strerror(errno));
  if (result != ReadResult::Read) return {};
  if (Parse(bytes, path_, table, error)) return table;
  SetAside(error);
  return {};
}

bool NUVSettingFile::Replace(const std::string& bytes, unsigned mode, bool faults) const {
  const std::string temporary = path_ + ".tmp";
  const auto fail = [&](const char* step) {
    const int cause = errno;
    unlink(temporary.c_str());
    Report(path_ + ": cannot save: " + step + " " + temporary + ": " + std::strerror(cause));
    return false;
  };
  Descriptor file(
      Injected(faults, Step::OpenTemp)
          ? -1
          : open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (file.fd < 0) {
    // Nothing was created when the open failed, and a leftover may not be ours to remove.
    Report(path_ + ": cannot save: create " + temporary + ": " + std::strerror(errno));
    return false;
  }
  if (mode != 0) fchmod(file.fd, mode);
  if (Injected(faults, Step::Write) || !WriteAll(file.fd, bytes)) return fail("write");
  if (Injected(faults, Step::Sync) || Retrying(fsync, file.fd) < 0) return fail("fsync");
  if (!file.Close()) return fail("close");
  if (Injected(faults, Step::Rename) || rename(temporary.c_str(), path_.c_str()) < 0)
    return fail("rename");
  return true;
}

bool NUVSettingFile::SyncDirectory(bool faults) const {
  if (Injected(faults, Step::SyncDir)) return false;
  Descriptor directory(open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return directory.fd >= 0 && Retrying(fsync, directory.fd) == 0;
}

bool NUVSettingFile::Save(const std::function<void(toml::table&)>& merge,
                          toml::table& saved) const {
  if (path_.empty()) {
    Report("settings: cannot save: no settings directory (set NUV_SETTINGS_DIR or HOME)");
    return false;
  }
  std::error_code created;
  std::filesystem::create_directories(directory_, created);
  if (created) {
    Report(directory_ + ": cannot create the settings directory: " + created.message());
    return false;
  }
  const std::string lockPath = path_ + ".lock";
  Descriptor lock(
      Injected(true, Step::Lock) ? -1 : open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (lock.fd < 0 || LockExclusive(lock.fd) < 0) {
    Report(path_ + ": cannot save: lock " + lockPath + ": " + std::strerror(errno));
    return false;
  }

  std::string previous;
  unsigned mode = 0;  // a new file takes the mode the umask gives it
  const ReadResult read = ReadBytes(previous, mode);
  if (read == ReadResult::Failed) {
    // What cannot be read cannot be merged: leave it as it is.
    Report(path_ + ": cannot save: read: " + std::strerror(errno));
    return false;
  }
  bool existed = read == ReadResult::Read;
  toml::table merged;
  std::string error;
  if (existed && !Parse(previous, path_, merged, error)) {
    if (!SetAside(error)) return false;
    existed = false;
    merged = toml::table();
  }
  merge(merged);

  std::ostringstream out;
  out << toml::toml_formatter(merged);
  std::string bytes = out.str();
  if (!bytes.empty() && bytes.back() != '\n') bytes += '\n';

  if (!Replace(bytes, mode, true)) return false;
  if (!SyncDirectory(true)) {
    const int cause = errno;
    // The rename may not last: put the previous file back rather than report a failure
    // over a file that changed.
    const bool restored = existed ? Replace(previous, mode, false) : unlink(path_.c_str()) == 0;
    SyncDirectory(false);
    Report(path_ + ": cannot save: fsync " + directory_ + ": " + std::strerror(cause) +
           (restored ? "" : " (the new file stays in place)"));
    return false;
  }

  // What the file now holds, with the positions of its keys.
  if (!Parse(bytes, path_, saved, error)) saved = std::move(merged);
  return true;
}

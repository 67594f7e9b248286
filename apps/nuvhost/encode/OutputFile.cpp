#include "encode/OutputFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace nuvhost::encode {

namespace {

constexpr std::size_t kBufferBytes = std::size_t{64} * 1024;
constexpr int kMaxLinks = 40;

OutputFile::Kind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return OutputFile::Kind::Regular;
  if (S_ISDIR(mode)) return OutputFile::Kind::Folder;
  if (S_ISBLK(mode)) return OutputFile::Kind::BlockDevice;
  return OutputFile::Kind::Stream;
}

// The process's umask, read without changing it where the kernel tells it.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

std::string RandomWord() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[8];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Without the kernel's randomness the name is still unique enough to try: O_EXCL decides.
    static unsigned counter = 0;
    const unsigned long seed = static_cast<unsigned long>(::getpid()) * 2654435761u + ++counter;
    for (std::size_t i = 0; i < sizeof bytes; ++i)
      bytes[i] = static_cast<unsigned char>(seed >> (i * 4));
  }
  std::string word;
  for (unsigned char b : bytes) word.push_back(kLetters[b % (sizeof kLetters - 1)]);
  return word;
}

std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// Why this process, by its effective ids, may not write the existing file `path` (EACCES,
// EPERM), or 0. A shell's redirection refuses such a file, and so do we, though its folder would
// let the rename replace it; root may write any. A symlink's own permission is always write: it
// is asked of a link only where the link itself is replaced.
int WriteRefusal(const std::string& path, bool link) {
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS | (link ? AT_SYMLINK_NOFOLLOW : 0)) == 0)
    return 0;
  // Anything else (a read-only file system, the file gone) is met, and told, where it is written.
  return errno == EACCES || errno == EPERM ? errno : 0;
}

}  // namespace

OutputFile::Target OutputFile::Resolve(const std::string& path, Links links) {
  Target target;
  if (path == "-") {
    target.kind = Kind::Stream;
    target.path = path;
    return target;
  }
  std::string current = path;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) {
      if (errno == ENOENT) {
        target.kind = Kind::Missing;
        target.path = current;
      } else {
        target.error = errno;
      }
      return target;
    }
    if (!S_ISLNK(st.st_mode)) {
      target.kind = KindOf(st.st_mode);
      target.path = current;
      return target;
    }
    if (links == Links::Replace) {
      target.kind = Kind::Regular;
      target.path = current;
      return target;
    }
    std::string content(PATH_MAX, '\0');
    const ssize_t length = ::readlink(current.c_str(), content.data(), content.size());
    if (length < 0) {
      target.error = errno;
      return target;
    }
    content.resize(static_cast<std::size_t>(length));
    // A relative link is read from the link's own folder.
    if (content.empty() || content[0] != '/') {
      const std::string folder = std::filesystem::path(current).parent_path().string();
      if (!folder.empty()) content.insert(0, folder + "/");
    }
    current = content;
  }
  target.error = ELOOP;
  return target;
}

std::string OutputFile::Describe(Kind kind, const std::string& path) {
  if (path == "-") return "standard output";
  switch (kind) {
    case Kind::Missing:
      return "nothing";
    case Kind::Regular:
      return "a regular file";
    case Kind::Folder:
      return "a folder";
    case Kind::BlockDevice:
      return "a block device";
    case Kind::Stream:
    case Kind::Unknown:
      break;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISCHR(st.st_mode)) return "a character device";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISSOCK(st.st_mode)) return "a socket";
  }
  return "not a regular file";
}

OutputFile::~OutputFile() {
  Discard();
}

bool OutputFile::Fail(const std::string& what, int error) {
  if (error_.empty()) {
    const std::string name = path_ == "-" ? "standard output" : path_;
    reason_ = error != 0 ? std::strerror(error) : "";
    error_ = name + ": " + what + (error != 0 ? " (" + reason_ + ")" : "");
  }
  Discard();
  return false;
}

bool OutputFile::Open(const std::string& path, Mode mode) {
  path_ = path;
  const Target target = Resolve(path, mode == Mode::Member ? Links::Replace : Links::Follow);
  switch (target.kind) {
    case Kind::Unknown:
      return Fail("cannot look at the file", target.error);
    case Kind::Folder:
      return Fail("is a folder, not a file", 0);
    case Kind::BlockDevice:
      return Fail("is a block device, which is not written over", 0);
    case Kind::Stream:
      if (mode == Mode::Member)
        return Fail("is " + Describe(target.kind, target.path) + ", not a regular file", 0);
      return OpenStream(target);
    case Kind::Missing:
    case Kind::Regular:
      break;
  }
  member_ = mode == Mode::Member;
  if (target.kind == Kind::Regular) {
    if (const int refused = WriteRefusal(target.path, member_); refused != 0) {
      if (target.path == path) return Fail("not replaced: the file is write-protected", refused);
      return Fail("not replaced: " + target.path + ", the file it leads to, is write-protected",
                  refused);
    }
  }
  destination_ = target.path;
  const std::string folder = FolderOf(destination_);
  // Room for the suffix within the longest name a folder takes.
  std::string name = std::filesystem::path(destination_).filename().string();
  if (name.size() > 200) name.resize(200);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = folder;
    candidate.append("/").append(name).append(".").append(RandomWord()).append(".part");
    const int fd =
        ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      fd_ = fd;
      ownsFd_ = true;
      temporary_ = candidate;
      return true;
    }
    if (errno != EEXIST) return Fail("cannot create the file", errno);
  }
  return Fail("cannot create the file (no free temporary name beside it)", 0);
}

bool OutputFile::OpenStream(const Target& target) {
  streaming_ = true;
  if (target.path == "-") {
    fd_ = STDOUT_FILENO;
    ownsFd_ = false;
    return true;
  }
  struct stat st {};
  if (::stat(target.path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (target.path.size() >= sizeof address.sun_path)
      return Fail("cannot connect to the socket", ENAMETOOLONG);
    std::memcpy(address.sun_path, target.path.c_str(), target.path.size() + 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return Fail("cannot connect to the socket", errno);
    ownsFd_ = true;
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
      return Fail("cannot connect to the socket", errno);
    return true;
  }
  // Never created nor truncated: the file is there and stays what it is. A FIFO waits for its
  // reader as a shell's redirection does; a device opens without waiting for a carrier.
  const bool fifo = S_ISFIFO(st.st_mode);
  const int fd = ::open(target.path.c_str(),
                        O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | (fifo ? 0 : O_NONBLOCK));
  if (fd < 0)
    return Fail(
        fifo && errno == EINTR ? "interrupted while waiting for a reader" : "cannot open the file",
        errno);
  fd_ = fd;
  ownsFd_ = true;
  if (!fifo) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  // Another file may have taken the name since it was looked at.
  if (::fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode))
    return Fail("changed while it was opened", 0);
  return true;
}

bool OutputFile::WriteAll(const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // Standard output may be non-blocking: wait until it takes more.
        pollfd fd{fd_, POLLOUT, 0};
        ::poll(&fd, 1, -1);
        continue;
      }
      return Fail("cannot write the file", errno);
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool OutputFile::Write(const void* data, std::size_t size) {
  if (!Ok() || fd_ < 0) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (buffer_.size() + size > kBufferBytes) {
    if (!Flush()) return false;
    if (size >= kBufferBytes) return WriteAll(bytes, size);
  }
  buffer_.insert(buffer_.end(), bytes, bytes + size);
  return true;
}

off_t OutputFile::Seek(off_t offset, int whence) {
  if (!Ok() || fd_ < 0 || streaming_) return -1;
  if (!Flush()) return -1;
  const off_t at = ::lseek(fd_, offset, whence);
  if (at < 0) Fail("cannot write the file", errno);
  return at;
}

bool OutputFile::Flush() {
  if (buffer_.empty()) return true;
  const bool ok = WriteAll(buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok;
}

bool OutputFile::Commit() {
  if (!Ok() || fd_ < 0) return false;
  if (!Flush()) return false;
  if (streaming_) {
    const int fd = fd_;
    fd_ = -1;
    if (ownsFd_ && ::close(fd) != 0 && errno != EINTR) return Fail("cannot write the file", errno);
    return true;
  }
  if (::fsync(fd_) != 0) return Fail("cannot write the file", errno);
  // The file replaced keeps its mode and, where that may be given, its owner; a new one has the
  // mode any new file would have. Anything that took the name meanwhile and is not a regular
  // file (or, for a member, a symlink) is not replaced.
  mode_t mode = 0666 & ~CurrentUmask();
  struct stat old {};
  if (::lstat(destination_.c_str(), &old) == 0) {
    if (S_ISREG(old.st_mode)) {
      if (const int refused = WriteRefusal(destination_, false); refused != 0)
        return Fail("became write-protected while it was written, and is left as it is", refused);
      mode = old.st_mode & 0777;
      struct stat own {};
      if (::fstat(fd_, &own) == 0 && (own.st_uid != old.st_uid || own.st_gid != old.st_gid)) {
        const int ignored = ::fchown(fd_, old.st_uid, old.st_gid);
        (void)ignored;
      }
    } else if (!(member_ && S_ISLNK(old.st_mode))) {
      return Fail("became " + Describe(KindOf(old.st_mode), destination_) +
                      " while it was written, and is left as it is",
                  0);
    }
  } else if (errno != ENOENT) {
    return Fail("cannot look at the file", errno);
  }
  if (::fchmod(fd_, mode) != 0) return Fail("cannot set the file's mode", errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) return Fail("cannot write the file", errno);
  if (::rename(temporary_.c_str(), destination_.c_str()) != 0)
    return Fail("cannot put the file in place", errno);
  temporary_.clear();
  // The new name is on the disk too.
  const int folder = ::open(FolderOf(destination_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

void OutputFile::Discard() {
  buffer_.clear();
  if (fd_ >= 0 && ownsFd_) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace nuvhost::encode

#include "HostPlatform/settings/NUVSettingFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "HostPlatform/numbers/NUVNumberChars.h"
#include "HostPlatform/settings/NUVSettingStore.h"
#include "HostPlatform/testing/NUVSettingFault.h"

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
  if (!faults || !NUVSettingFault::Fails(step)) return false;
  errno = EIO;
  return true;
}

int Retrying(int (*call)(int), int fd) {
  int result;
  do result = call(fd);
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

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

// The writer of the file. The TOML library's own writer damages what it writes back: it
// writes keys that need quotes (a quote or a line end in them) bare, and a string that begins
// with a line end as a multi-line string, whose reader drops that line end. Here keys and
// strings are written by these rules, numbers and dates by the library.

bool IsBareKey(std::string_view key) {
  if (key.empty()) return false;
  for (const char c : key)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
          c == '-'))
      return false;
  return true;
}

// A basic string: every character as it is but the quote, the backslash and the controls.
void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void AppendKey(std::string& out, std::string_view key) {
  if (IsBareKey(key))
    out += key;
  else
    AppendQuoted(out, key);
}

// The shortest decimal that reads back as `value`, always with the mark of a float.
void AppendDouble(std::string& out, double value) {
  if (std::isnan(value)) {
    out += std::signbit(value) ? "-nan" : "nan";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  char text[64];
  const auto written = NUVNumberChars::ToChars(text, text + sizeof text, value);
  const std::string_view number(text, static_cast<size_t>(written.ptr - text));
  out += number;
  if (number.find_first_of(".e") == std::string_view::npos) out += ".0";
}

bool IsArrayOfTables(const toml::node& node) {
  const toml::array* array = node.as_array();
  return array && !array->empty() && array->is_array_of_tables();
}

void AppendValue(std::string& out, const toml::node& node) {
  if (const toml::table* table = node.as_table()) {
    out += '{';
    bool first = true;
    for (const auto& [key, value] : *table) {
      out += first ? " " : ", ";
      first = false;
      AppendKey(out, key.str());
      out += " = ";
      AppendValue(out, value);
    }
    out += first ? "}" : " }";
  } else if (const toml::array* array = node.as_array()) {
    out += '[';
    for (size_t i = 0; i < array->size(); ++i) {
      if (i > 0) out += ", ";
      AppendValue(out, *array->get(i));
    }
    out += ']';
  } else if (const auto* text = node.as_string()) {
    AppendQuoted(out, text->get());
  } else if (const auto* number = node.as_floating_point()) {
    AppendDouble(out, number->get());
  } else {
    std::ostringstream value;
    value << toml::toml_formatter(node);
    out += value.str();
  }
}

// `table` at `path` (its header's dotted keys; empty for the file itself): its values first,
// then each table below it under its own header, and each array of tables as [[...]] entries.
void AppendTable(std::string& out, const toml::table& table, const std::string& path) {
  for (const auto& [key, value] : table) {
    if (value.is_table() || IsArrayOfTables(value)) continue;
    AppendKey(out, key.str());
    out += " = ";
    AppendValue(out, value);
    out += '\n';
  }
  for (const auto& [key, value] : table) {
    if (!value.is_table() && !IsArrayOfTables(value)) continue;
    std::string below = path;
    if (!below.empty()) below += '.';
    AppendKey(below, key.str());
    if (const toml::table* inner = value.as_table()) {
      out += out.empty() ? "[" : "\n[";
      out += below + "]\n";
      AppendTable(out, *inner, below);
    } else {
      for (const auto& element : *value.as_array()) {
        out += out.empty() ? "[[" : "\n[[";
        out += below + "]]\n";
        AppendTable(out, *element.as_table(), below);
      }
    }
  }
}

struct Position {
  uint32_t line = 0;  // 0: nowhere
  uint32_t column = 0;
};

// A scan of the structure of `text` that skips strings and comments and validates nothing (the
// parser does). It answers where the nesting of tables and arrays first passes `limit` levels:
// each table header or key part, inline table and array counts as a level, so the answer bounds
// the depth from above. The parser bounds the nesting of values itself, but not of dotted keys
// and headers ("a.a.a. ... = 1"), and recurses once per level. With `cuts`, it also lists each k
// such that the first k lines end outside any array, inline table or string: only there can a
// run of whole lines parse.
Position Structure(std::string_view text, size_t limit, std::vector<size_t>* cuts = nullptr) {
  enum class State { Start, Header, Key, Value } state = State::Start;
  std::vector<std::pair<char, size_t>> open;  // '[' or '{' with the depth outside it
  size_t header = 0;                          // levels of the last table header
  size_t depth = 0;
  uint32_t line = 1;
  size_t lineBegin = 0;
  const auto newLine = [&](size_t at) {
    ++line;
    lineBegin = at + 1;
  };
  if (cuts) cuts->assign(1, 0);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      newLine(i);
      if (open.empty()) {
        state = State::Start;
        if (cuts) cuts->push_back(line - 1);
      }
      continue;
    }
    if (c == '#') {
      while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
      continue;
    }
    if (c == '"' || c == '\'') {
      // Skip the string, multi-line or not; a backslash escapes in basic strings only.
      const bool multiLine = text.substr(i, 3) == std::string_view(c == '"' ? R"(""")" : "'''");
      size_t j = i + (multiLine ? 3 : 1);
      for (; j < text.size(); ++j) {
        if (text[j] == '\\' && c == '"') {
          if (j + 1 < text.size() && text[j + 1] == '\n') newLine(j + 1);
          ++j;
        } else if (text[j] == '\n') {
          if (!multiLine) break;
          newLine(j);
        } else if (text[j] == c && (!multiLine || text.substr(j, 3) == text.substr(i, 3))) {
          j += multiLine ? 2 : 0;
          break;
        }
      }
      if (j >= text.size()) break;      // unterminated: nothing follows but the string
      i = text[j] == '\n' ? j - 1 : j;  // the line end that ends a string is seen by the loop
      if (state == State::Start) {
        state = State::Key;
        depth = header + 1;
      }
      continue;
    }
    switch (state) {
      case State::Start:
        if (c == ' ' || c == '\t' || c == '\r') continue;
        if (c == '[') {
          state = State::Header;
          depth = 1;
          break;
        }
        state = State::Key;
        depth = header + 1;
        break;
      case State::Header:
        if (c == '.') ++depth;
        if (c == ']') {
          header = depth;
          state = State::Value;
        }
        break;
      case State::Key:
        if (c == '.') ++depth;
        if (c == '=') state = State::Value;
        break;
      case State::Value:
        if (c == '[' || c == '{') {
          open.emplace_back(c, depth);
          depth += c == '{' ? 2 : 1;
          if (c == '{') state = State::Key;
        } else if ((c == ']' || c == '}') && !open.empty()) {
          depth = open.back().second;
          open.pop_back();
        } else if (c == ',' && !open.empty()) {
          depth = open.back().second + (open.back().first == '{' ? 2 : 1);
          if (open.back().first == '{') state = State::Key;
        }
        break;
    }
    if (depth > limit) return {line, static_cast<uint32_t>(i - lineBegin + 1)};
  }
  return {};
}

}  // namespace

NUVSettingFile::NUVSettingFile(std::string directory, const std::string& name)
    : directory_(std::move(directory)),
      path_(directory_.empty() ? std::string() : directory_ + "/" + name + ".toml") {}

bool NUVSettingFile::Parse(std::string_view text, const std::string& path, toml::table& table,
                           std::string& error) {
  uint32_t faultLine = 0;
  return Parse(text, path, table, error, faultLine);
}

bool NUVSettingFile::Parse(std::string_view text, const std::string& path, toml::table& table,
                           std::string& error, uint32_t& faultLine) {
  const auto fail = [&](uint32_t line, uint32_t column, const std::string& message) {
    faultLine = line;
    error =
        OneLine(path + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message);
    return false;
  };
  faultLine = 0;
  // Before the parser sees it: too deep a file would overflow the stack inside the parser.
  if (const Position deep = Structure(text, kMaxNesting); deep.line != 0)
    return fail(deep.line, deep.column,
                "tables and arrays nest deeper than " + std::to_string(kMaxNesting) + " levels");
  try {
    table = toml::parse(text, std::string_view(path));
  } catch (const toml::parse_error& failure) {
    const toml::source_position at = failure.source().begin;
    return fail(at.line, at.column, std::string(failure.description()));
  }
  return true;
}

std::string NUVSettingFile::Format(const toml::table& table) {
  std::string bytes;
  AppendTable(bytes, table, "");
  return bytes;
}

toml::table NUVSettingFile::Salvage(std::string_view text, const std::string& path) {
  toml::table table;
  std::string error;
  uint32_t faultLine = 0;
  if (Parse(text, path, table, error, faultLine)) return table;

  // Keeping the first k lines is the cut k; the empty cut 0 always parses. Parsing is not
  // monotonic in k (a cut inside a multi-line array fails where shorter and longer ones pass),
  // so cuts are tried one by one from the line at fault back, the first that parses being the
  // longest: no run of lines holding the fault parses. Only cuts outside every multi-line
  // value are tried, which in practice leaves one or two parses.
  std::vector<size_t> lineStarts{0};  // lineStarts[k]: where line k + 1 begins
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') lineStarts.push_back(i + 1);
  std::vector<size_t> cuts;
  Structure(text, std::numeric_limits<size_t>::max(), &cuts);
  const size_t lines = lineStarts.size() - 1;
  const size_t longest = faultLine == 0 ? lines : std::min<size_t>(faultLine, lines);
  for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut) {
    if (*cut > longest) continue;
    toml::table candidate;
    uint32_t ignored = 0;
    if (*cut == 0) return candidate;
    if (Parse(text.substr(0, lineStarts[*cut]), path, candidate, error, ignored)) return candidate;
  }
  return {};
}

namespace {

// The file `path` names, following symbolic links: a save replaces the link's target, in the
// target's folder, and the link stays. False with errno ELOOP for a chain that does not end, or
// EACCES for another user's link in a shared sticky folder.
bool FollowLinks(const std::string& path, std::string& target) {
  target = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat status {};
    if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return true;
    // As the kernel does for the links it follows itself: in a sticky folder anyone may write to
    // (/tmp), a link planted by another user, who could aim it at any file of ours, is refused.
    struct stat folder {};
    if (stat(DirectoryOf(target).c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
        (folder.st_mode & S_IWOTH) != 0 && status.st_uid != geteuid() &&
        status.st_uid != folder.st_uid) {
      errno = EACCES;
      return false;
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t length = readlink(target.c_str(), link.data(), link.size());
    if (length <= 0) return true;  // the open that follows says what is wrong
    link.resize(static_cast<size_t>(length));
    if (link.front() != '/') link.insert(0, DirectoryOf(target) + "/");
    target = std::move(link);
  }
  errno = ELOOP;
  return false;
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string NotRegular(mode_t mode) {
  return std::string("not a regular file but ") + KindOf(mode);
}

// What a load or a save finds at the file.
struct Contents {
  enum class Result { Absent, Read, TooLarge, Failed } result = Result::Absent;
  std::string bytes;    // Read: all of them
  unsigned mode = 0;    // of the file, when there is one
  uint64_t size = 0;    // TooLarge: at least this many bytes
  std::string failure;  // Failed: why, without the path
};

// Reads at most kMaxBytes + 1 bytes. Only a regular file is opened for reading, and without
// waiting: a FIFO or a device in the file's place would block or act on the device.
Contents ReadContents(const std::string& target) {
  Contents contents;
  const auto failed = [&contents](std::string why) {
    contents.result = Contents::Result::Failed;
    contents.failure = std::move(why);
  };
  struct stat status {};
  if (stat(target.c_str(), &status) != 0) {
    if (errno != ENOENT) failed(std::string("cannot read: ") + std::strerror(errno));
    return contents;
  }
  if (!S_ISREG(status.st_mode)) {
    failed(NotRegular(status.st_mode));
    return contents;
  }
  Descriptor file(open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.fd < 0) {
    if (errno != ENOENT) failed(std::string("cannot read: ") + std::strerror(errno));
    return contents;
  }
  if (fstat(file.fd, &status) != 0) {
    failed(std::string("cannot read: ") + std::strerror(errno));
    return contents;
  }
  if (!S_ISREG(status.st_mode)) {
    failed(NotRegular(status.st_mode));
    return contents;
  }
  const int flags = fcntl(file.fd, F_GETFL);
  if (flags >= 0) fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);
  contents.mode = status.st_mode & 07777;
  const size_t cap = NUVSettingFile::kMaxBytes;
  if (status.st_size > static_cast<off_t>(cap)) {
    contents.result = Contents::Result::TooLarge;
    contents.size = static_cast<uint64_t>(status.st_size);
    return contents;
  }
  contents.bytes.reserve(static_cast<size_t>(status.st_size));
  char buffer[8192];
  while (contents.bytes.size() <= cap) {
    const ssize_t got =
        read(file.fd, buffer, std::min(sizeof buffer, cap + 1 - contents.bytes.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      failed(std::string("cannot read: ") + std::strerror(errno));
      contents.bytes.clear();
      return contents;
    }
    if (got == 0) {
      contents.result = Contents::Result::Read;
      return contents;
    }
    contents.bytes.append(buffer, static_cast<size_t>(got));
  }
  // It grew while being read.
  contents.result = Contents::Result::TooLarge;
  contents.size = contents.bytes.size();
  contents.bytes.clear();
  return contents;
}

std::string TooLarge(const std::string& path, uint64_t size) {
  return path + ": larger than " + std::to_string(NUVSettingFile::kMaxBytes >> 20) + " MiB (" +
         std::to_string(size) + " bytes)";
}

std::string Duration(std::chrono::milliseconds wait) {
  const auto ms = wait.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// Opens the lock file beside `target` and takes it, waiting at most the lock wait for another
// process to let it go; on failure `why` says what went wrong.
bool TakeLock(const std::string& target, bool faults, Descriptor& lock, std::string& why) {
  const std::string path = target + ".lock";
  lock.fd = Injected(faults, Step::Lock)
                ? -1
                : open(path.c_str(),
                       O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
  if (lock.fd < 0) {
    why = "lock " + path + ": " +
          (errno == ELOOP ? std::string("a symbolic link") : std::strerror(errno));
    return false;
  }
  struct stat status {};
  if (fstat(lock.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    why = "lock " + path + ": " + NotRegular(status.st_mode);
    return false;
  }
  const std::chrono::milliseconds wait = NUVSettingFault::CurrentLockWait();
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::chrono::milliseconds pause(1);
  for (;;) {
    if (flock(lock.fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      why = "lock " + path + ": " + std::strerror(errno);
      return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      why = "lock " + path + ": held by another process for " + Duration(wait);
      return false;
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(10));
  }
}

std::string TemporaryOf(const std::string& target) {
  return target + ".tmp." + std::to_string(getpid());
}

// Under the lock: the temporary files of saves that did not end. Their writers held the lock, so
// none is being written; those of live processes are left to them all the same. `<file>.tmp`,
// without a process id, is the name earlier versions used.
void RemoveStaleTemporaries(const std::string& target) {
  const std::string prefix = target.substr(target.rfind('/') + 1) + ".tmp";
  DIR* directory = opendir(DirectoryOf(target).c_str());
  if (!directory) return;
  while (const dirent* entry = readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (name.substr(0, prefix.size()) != prefix) continue;
    const std::string_view rest = name.substr(prefix.size());
    bool stale = rest.empty();
    if (rest.size() > 1 && rest[0] == '.') {
      pid_t pid = 0;
      const auto [end, failure] = std::from_chars(rest.data() + 1, rest.data() + rest.size(), pid);
      if (failure != std::errc() || end != rest.data() + rest.size() || pid <= 0) continue;
      stale = pid == getpid() || (kill(pid, 0) != 0 && errno == ESRCH);
    }
    if (stale) unlinkat(dirfd(directory), entry->d_name, 0);
  }
  closedir(directory);
}

// Writes `bytes` to a temporary file of this process beside `target`, created 0600 and given
// `mode` once written (a leftover of a killed save must not keep a read-only mode that stops
// every later save), syncs it and renames it over `target`; `faults` lets the fault switch fail
// the steps. On failure `why` says which step failed and nothing is left behind.
bool Replace(const std::string& target, const std::string& bytes, unsigned mode, bool faults,
             std::string& why) {
  const std::string temporary = TemporaryOf(target);
  const auto fail = [&](const char* step) {
    const int cause = errno;
    unlink(temporary.c_str());
    why = std::string(step) + " " + temporary + ": " + std::strerror(cause);
    return false;
  };
  const auto create = [&temporary] {
    return open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  };
  Descriptor file(Injected(faults, Step::OpenTemp) ? -1 : create());
  if (file.fd < 0 && errno == EEXIST) {
    // Left by an earlier process of the same id: this process holds the lock, so it is stale.
    unlink(temporary.c_str());
    file.fd = create();
  }
  if (file.fd < 0) {
    // Nothing was created when the open failed, and a leftover may not be ours to remove.
    why = "create " + temporary + ": " + std::strerror(errno);
    return false;
  }
  if (Injected(faults, Step::Write) || !WriteAll(file.fd, bytes)) return fail("write");
  if (fchmod(file.fd, mode) != 0) return fail("chmod");
  if (Injected(faults, Step::Sync) || Retrying(fsync, file.fd) < 0) return fail("fsync");
  if (!file.Close()) return fail("close");
  if (Injected(faults, Step::Rename) || rename(temporary.c_str(), target.c_str()) < 0)
    return fail("rename");
  return true;
}

bool SyncDirectory(const std::string& path, bool faults) {
  if (Injected(faults, Step::SyncDir)) return false;
  Descriptor directory(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return directory.fd >= 0 && Retrying(fsync, directory.fd) == 0;
}

// A new file's mode: what the umask leaves of 0644, read without changing the umask.
unsigned NewFileMode() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) != 0) continue;
    const unsigned umask = static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 0644 & ~umask;
  }
  return 0600;
}

bool CopyBytes(const std::string& from, const std::string& to) {
  Descriptor in(open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (in.fd < 0) return false;
  Descriptor out(open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (out.fd < 0) return false;
  const auto fail = [&to] {
    const int cause = errno;
    unlink(to.c_str());
    errno = cause;
    return false;
  };
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(in.fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail();
    if (got == 0) break;
    if (!WriteAll(out.fd, std::string(buffer, static_cast<size_t>(got)))) return fail();
  }
  if (Retrying(fsync, out.fd) < 0 || !out.Close()) return fail();
  return true;
}

// Under the lock: gives the bytes of the damaged `target` a name of their own beside it,
// `<file>.damaged-<time>[-n]`, never replacing an earlier copy, while `target` itself stays in
// place until the kept part is renamed over it. A hard link where the file system has them,
// else a copy. Answers the copy's path, or "" with `why`.
std::string CopyAside(const std::string& target, std::string& why) {
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = target + ".damaged-" + stamp;
  for (int attempt = 1; attempt <= 1000; ++attempt) {
    std::string aside = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    if (link(target.c_str(), aside.c_str()) == 0) return aside;
    if (errno == EEXIST) continue;
    if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK || errno == EXDEV) {
      if (CopyBytes(target, aside)) return aside;
      if (errno == EEXIST) continue;
    }
    why = "copy to " + aside + ": " + std::strerror(errno);
    return {};
  }
  why = "copy to " + base + ": " + std::strerror(EEXIST);
  return {};
}

std::string KeysKept(size_t keys) {
  return keys == 0 ? "" : "; " + std::to_string(keys) + " keys before the damage kept";
}

constexpr auto kDamage = NUVSettingStore::Report::Kind::Damage;
constexpr auto kFailure = NUVSettingStore::Report::Kind::Failure;

}  // namespace

void NUVSettingFile::Tell(NUVSettingStore::Report::Kind kind, const std::string& message) {
  NUVSettingStore::Tell(kind, message);
}

std::string NUVSettingFile::DirectoryFault() const {
  struct stat status {};
  if (stat(directory_.c_str(), &status) == 0 && !S_ISDIR(status.st_mode))
    return directory_ +
           ": the settings directory is not a directory: settings are neither read "
           "nor saved";
  return {};
}

bool NUVSettingFile::Recover(const std::string& target, unsigned mode, const std::string& error,
                             const toml::table& kept, const std::string& keptNote) const {
  std::string why;
  const std::string aside = CopyAside(target, why);
  if (!aside.empty() && !Replace(target, Format(kept), mode, false, why)) {
    unlink(aside.c_str());
    why = "cannot write what was kept: " + why;
  } else if (!aside.empty()) {
    SyncDirectory(DirectoryOf(target), false);
    Tell(kDamage, error + " (damaged file set aside as " + aside + keptNote + ")");
    return true;
  }
  Tell(kFailure, error + " (damaged file kept in place: " + why + ")");
  return false;
}

toml::table NUVSettingFile::Load() const {
  if (path_.empty()) return {};
  if (const std::string fault = DirectoryFault(); !fault.empty()) {
    Tell(kFailure, fault);
    return {};
  }
  std::string target;
  if (!FollowLinks(path_, target)) {
    Tell(kFailure, path_ + ": cannot read: " + std::strerror(errno));
    return {};
  }
  toml::table table;
  std::string error;
  // Answers whether `contents` settle the load: absent, unreadable or sound.
  const auto settled = [&](const Contents& contents) {
    switch (contents.result) {
      case Contents::Result::Absent:
        table = toml::table();
        return true;
      case Contents::Result::Failed:
        Tell(kFailure, path_ + ": " + contents.failure);
        table = toml::table();
        return true;
      case Contents::Result::TooLarge:
        error = TooLarge(path_, contents.size);
        table = toml::table();
        return false;
      case Contents::Result::Read:
        if (Parse(contents.bytes, path_, table, error)) return true;
        table = Salvage(contents.bytes, path_);
        return false;
    }
    return true;
  };
  if (settled(ReadContents(target))) return table;

  // Another process may be recovering the same file: decide under the lock, so that only one of
  // them sets it aside and reports it, and the others read what it kept.
  Descriptor lock(-1);
  std::string why;
  if (!TakeLock(target, false, lock, why)) {
    Tell(kFailure, error + " (not set aside: " + why + ")");
    return table;
  }
  const Contents contents = ReadContents(target);
  if (settled(contents)) return table;
  // What was kept goes back in place of the damaged file at once, so that it survives this
  // process whether or not it saves.
  Recover(target, contents.mode, error, table, KeysKept(table.size()));
  return table;
}

void NUVSettingFile::SetAsideValue(
    const std::string& key, const std::function<std::string(const toml::node&)>& misfit) const {
  std::string target;
  if (path_.empty() || !FollowLinks(path_, target)) return;
  Descriptor lock(-1);
  std::string why;
  if (!TakeLock(target, false, lock, why)) {
    Tell(kFailure, path_ + ": " + key + ": a value of another kind is not set aside: " + why);
    return;
  }
  const Contents contents = ReadContents(target);
  toml::table table;
  std::string error;
  // Gone or damaged since it was read: its next load or save deals with it.
  if (contents.result != Contents::Result::Read || !Parse(contents.bytes, path_, table, error))
    return;
  const toml::node* node = table.get(key);
  // Set aside by another process meanwhile, or given a value that fits.
  if (!node || misfit(*node).empty()) return;
  const toml::source_position at = node->source().begin;
  error = path_ + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " +
          misfit(*node);
  table.erase(key);
  Recover(target, contents.mode, OneLine(error), table, "; the other keys kept");
}

bool NUVSettingFile::Save(const std::function<void(toml::table&)>& merge, toml::table& saved,
                          std::string& error) const {
  const auto fail = [&error](const std::string& message) {
    error = OneLine(message);
    Tell(kFailure, error);
    return false;
  };
  if (path_.empty())
    return fail("settings: cannot save: no settings directory (set NUV_SETTINGS_DIR or HOME)");
  if (const std::string fault = DirectoryFault(); !fault.empty()) return fail(fault);
  std::error_code created;
  std::filesystem::create_directories(directory_, created);
  if (created)
    return fail(directory_ + ": cannot create the settings directory: " + created.message());
  std::string target;
  if (!FollowLinks(path_, target)) return fail(path_ + ": cannot save: " + std::strerror(errno));
  const std::string folder = DirectoryOf(target);
  Descriptor lock(-1);
  std::string why;
  if (!TakeLock(target, true, lock, why)) return fail(path_ + ": cannot save: " + why);
  RemoveStaleTemporaries(target);

  const Contents previous = ReadContents(target);
  // What cannot be read cannot be merged: leave it as it is.
  if (previous.result == Contents::Result::Failed) return fail(path_ + ": " + previous.failure);
  const unsigned mode = previous.result == Contents::Result::Absent ? NewFileMode() : previous.mode;
  toml::table merged;
  std::string damage;
  if (previous.result == Contents::Result::TooLarge) {
    damage = TooLarge(path_, previous.size);
  } else if (previous.result == Contents::Result::Read &&
             !Parse(previous.bytes, path_, merged, damage)) {
    merged = Salvage(previous.bytes, path_);
  }
  const size_t kept = merged.size();
  std::string aside;
  if (!damage.empty()) {
    aside = CopyAside(target, why);
    if (aside.empty()) return fail(damage + " (damaged file kept in place: " + why + ")");
  }
  merge(merged);
  const std::string bytes = Format(merged);

  if (!Replace(target, bytes, mode, true, why)) {
    if (!aside.empty()) unlink(aside.c_str());
    return fail(path_ + ": cannot save: " + why);
  }
  if (!SyncDirectory(folder, true)) {
    const int cause = errno;
    // The rename may not last: put the previous file back rather than report a failure over a
    // file that changed.
    bool restored = false;
    if (previous.result == Contents::Result::Read)
      restored = Replace(target, previous.bytes, mode, false, why);
    else if (previous.result == Contents::Result::Absent)
      restored = unlink(target.c_str()) == 0;
    if (restored && !aside.empty()) unlink(aside.c_str());
    SyncDirectory(folder, false);
    return fail(path_ + ": cannot save: fsync " + folder + ": " + std::strerror(cause) +
                (restored ? "" : " (the new file stays in place)"));
  }
  if (!damage.empty())
    Tell(kDamage, damage + " (damaged file set aside as " + aside + KeysKept(kept) + ")");

  // What the file now holds, with the positions of its keys.
  if (!Parse(bytes, path_, saved, damage)) saved = std::move(merged);
  return true;
}

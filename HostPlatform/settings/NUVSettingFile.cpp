#include "HostPlatform/settings/NUVSettingFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <sstream>
#include <utility>
#include <vector>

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
  const auto written = std::to_chars(text, text + sizeof text, value);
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
      const bool multiLine = text.substr(i, 3) == std::string_view(c == '"' ? "\"\"\"" : "\'\'\'");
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

bool NUVSettingFile::SetAside(const std::string& error, size_t keysKept) const {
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
      const std::string kept =
          keysKept == 0 ? "" : "; " + std::to_string(keysKept) + " keys before the damage kept";
      Report(error + " (damaged file set aside as " + aside + kept + ")");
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
    return Salvage(bytes, path_);
  }
  result = ReadBytes(bytes, mode);
  if (result == ReadResult::Failed) Report(path_ + ": cannot read: " + std::strerror(errno));
  if (result != ReadResult::Read) return {};
  if (Parse(bytes, path_, table, error)) return table;
  table = Salvage(bytes, path_);
  // What was kept goes back in place of the damaged file at once, so that it survives this
  // process whether or not it saves.
  if (SetAside(error, table.size()) && !table.empty() && Replace(Format(table), mode, false))
    SyncDirectory(false);
  return table;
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
    merged = Salvage(previous, path_);
    if (!SetAside(error, merged.size())) return false;
    existed = false;
  }
  merge(merged);

  const std::string bytes = Format(merged);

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

/*
 * Appends timestamped JSON lines to a file or standard output. out_ is the whole open state: Open
 * sets it, Close clears it, and a write while it is null does nothing. RefuseOver has to be called
 * before Open, because opening with "w" empties an existing file.
 */
#include "session/SessionLog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "HostPlatform/application/NUVApplicationHost.h"
#include "core/ErrorWords.h"
#include "core/HostError.h"

namespace nuvhost {

SessionLog::SessionLog(Clock clock) : clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return NUVApplicationHost::Now(); };
}

SessionLog::~SessionLog() {
  try {
    Close();
  } catch (const HostError&) {
    // Close reports write errors to callers that ask; a destructor has nobody to tell.
  }
}

void SessionLog::Open(const std::string& path) {
  // Must come before path_ changes, so that a write error of the earlier log names the earlier
  // file.
  Close();
  path_ = path;
  if (path == "-") {
    out_ = stdout;
    ownsFile_ = false;
    return;
  }
  out_ = std::fopen(path.c_str(), "w");
  if (!out_)
    throw HostError::Failure(path + ": cannot write the session log: " + std::strerror(errno));
  ownsFile_ = true;
}

void SessionLog::RefuseOver(const std::string& path, const std::string& input,
                            const std::string& named) {
  if (path == "-") return;
  struct stat file {
  }, log{};
  // Device and inode are compared, not names, so "./a" matches "a". A log that does not exist yet
  // fails stat and is accepted.
  const bool both =
      (input == "-" ? ::fstat(STDIN_FILENO, &file) : ::stat(input.c_str(), &file)) == 0 &&
      ::stat(path.c_str(), &log) == 0;
  if (both && S_ISREG(log.st_mode) && file.st_dev == log.st_dev && file.st_ino == log.st_ino)
    throw HostError::Usage("--log " + ErrorWords::Quoted(path) + ": is " + named +
                           " itself, which the log would overwrite");
}

void SessionLog::Close() {
  if (!out_) return;
  // Cleared before anything can throw, so a second Close, such as the destructor's, cannot close
  // the file twice.
  std::FILE* out = out_;
  out_ = nullptr;
  // ferror still reports a failed earlier Write, which checks no results itself.
  bool failed = std::fflush(out) != 0 || std::ferror(out);
  if (ownsFile_ && std::fclose(out) != 0) failed = true;
  if (failed)
    throw HostError::Failure((path_ == "-" ? std::string("standard output") : path_) +
                             ": writing the session log failed");
}

JsonWriter SessionLog::Line() const {
  JsonWriter line;
  line.Int("t", static_cast<int64_t>(clock_()));
  return line;
}

void SessionLog::Write(const JsonWriter& line) {
  if (!out_) return;
  const std::string text = line.Text();
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fputc('\n', out_);
  // Whoever reads the log as it is written (a pipe, a terminal) sees each line at once.
  std::fflush(out_);
}

void SessionLog::WriteText(const char* key, const std::string& text) {
  if (!out_) return;
  Write(Line().String(key, text));
}

}  // namespace nuvhost

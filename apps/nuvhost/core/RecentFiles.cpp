/*
 * Keeps a short list of model paths in a text file, newest first. Read filters the file's lines
 * into a list; Add starts from that list, moves the new path to the front and replaces the file by
 * a rename. The object holds nothing but the file's path, so each call works from what is on disk.
 * With an empty path, Read answers an empty list and Add fails with a reason.
 */
#include "core/RecentFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "core/DesktopFolders.h"

namespace nuvhost {

std::string RecentFiles::DefaultPath() {
  const std::string state = DesktopFolders::StateHome();
  return state.empty() ? "" : state + "/nuvhost/recent-models";
}

std::vector<std::string> RecentFiles::Read() const {
  std::vector<std::string> models;
  if (path_.empty()) return models;
  // A regular file only, read without waiting: a FIFO or a device planted under the name
  // would hold the window.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return models;
  struct stat info {};
  std::string text;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    char bytes[4096];
    // The size is checked before each read, so short reads can carry the text past the limit by
    // less than one buffer; the resize below trims that.
    while (text.size() < kMostBytes) {
      const ssize_t count = ::read(fd, bytes, sizeof bytes);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) break;
      text.append(bytes, static_cast<std::size_t>(count));
    }
  }
  ::close(fd);
  const bool cut = text.size() >= kMostBytes;
  if (cut) text.resize(kMostBytes);
  std::istringstream in(text);
  std::string line;
  while (models.size() < kMost && std::getline(in, line)) {
    // getline sets eof when it reaches the end without a newline, so a line whose newline is the
    // last byte kept still counts. In a file that was not cut, a last line without a newline is
    // kept too.
    if (cut && in.eof()) break;  // the line the limit cut
    if (line.empty() || line[0] != '/' || line.find('\0') != std::string::npos) continue;
    if (std::find(models.begin(), models.end(), line) == models.end()) models.push_back(line);
  }
  return models;
}

bool RecentFiles::Add(const std::string& model, std::string& reason) const {
  if (path_.empty()) {
    reason = "no state folder ($XDG_STATE_HOME and $HOME are not set)";
    return false;
  }
  std::error_code error;
  const std::string absolute = std::filesystem::absolute(model, error).lexically_normal().string();
  // A path that cannot be kept is no failure: the list stays as it was and the caller gets no
  // reason to show.
  if (error || absolute.find_first_of("\n\r") != std::string::npos ||
      absolute.find('\0') != std::string::npos)
    return true;
  std::vector<std::string> models = Read();
  // Erasing before inserting moves a known model instead of repeating it: adding C to A, B, C
  // gives C, A, B. With ten others already listed, the resize drops the oldest.
  models.erase(std::remove(models.begin(), models.end(), absolute), models.end());
  models.insert(models.begin(), absolute);
  if (models.size() > kMost) models.resize(kMost);

  const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
  std::filesystem::create_directories(folder, error);
  // The state folder is the user's alone, as the base directories ask of it.
  ::chmod(folder.c_str(), 0700);
  // The temporary file lies in the same folder because rename replaces a file in one step only
  // within a file system. mkstemp fills in the X's and creates the file with access for its owner
  // alone.
  std::string temporary = path_ + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    reason = path_ + ": " + std::strerror(errno);
    return false;
  }
  std::string text;
  for (const std::string& line : models) text += line + "\n";
  bool ok = true;
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    ok = wrote > 0;
    if (ok) done += static_cast<std::size_t>(wrote);
  }
  const int writeError = errno;
  // The bytes are flushed before the rename, so that a crash cannot leave the final name on a file
  // whose contents never reached the disk.
  ok = ok && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(temporary.c_str(), path_.c_str()) != 0) {
    reason = path_ + ": " + std::strerror(ok ? errno : writeError);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace nuvhost

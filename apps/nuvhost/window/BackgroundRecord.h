#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace nuvhost {

// A `nuvhost record` of the view run as a child process of its own, off screen, so that the
// window goes on meanwhile: its progress is read from the progress bar it draws on the pipe
// that is its standard error, and its last other line is its error. Cancelling (or dropping a
// record under way) ends the child by its pid and waits for it; the record then removes what it
// had begun.
class BackgroundRecord {
 public:
  // Starts `args` (the program first); false from Started() with the reason in Error().
  explicit BackgroundRecord(const std::vector<std::string>& args);
  ~BackgroundRecord();
  BackgroundRecord(const BackgroundRecord&) = delete;
  BackgroundRecord& operator=(const BackgroundRecord&) = delete;

  bool Started() const { return pid_ > 0; }
  // Reads what the child said and whether it ended; true once it did.
  bool Poll();
  // 0 to 1, as the child's last progress line said.
  double Progress() const { return progress_; }
  // Once ended: whether it wrote its output, else its error line.
  bool Succeeded() const { return status_ == 0; }
  const std::string& Error() const { return error_; }
  void Cancel();

 private:
  void Take(const std::string& text);

  pid_t pid_ = -1;
  int fd_ = -1;
  int status_ = -1;
  double progress_ = 0;
  std::string pending_;
  std::string error_;
};

}  // namespace nuvhost

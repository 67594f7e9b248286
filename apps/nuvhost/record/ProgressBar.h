#pragma once

#include <cstdio>
#include <string>

namespace nuvhost {

// A one-line progress bar, redrawn in place when what it shows changes. It draws only
// when enabled (standard error is a terminal): in a log or a pipe it would be noise.
class ProgressBar {
 public:
  ProgressBar(std::FILE* out, bool enabled, std::string label);
  // Ends the line if one was drawn.
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // fraction: 0 to 1; detail: shown after the bar.
  void Update(double fraction, const std::string& detail);
  // Ends the line.
  void Done();

  // The line for `fraction`, without the carriage return.
  static std::string Line(const std::string& label, double fraction, const std::string& detail);

 private:
  std::FILE* out_;
  bool enabled_;
  std::string label_;
  int shown_ = -1;
  std::string shownDetail_;
  bool drawn_ = false;
};

}  // namespace nuvhost

#pragma once

#include <stdexcept>
#include <string>

namespace nuvhost {

// A failure that ends the run: its one-line message for standard error and the exit status,
// kUsage for a usage or script error, kFailure for anything else.
class HostError : public std::runtime_error {
 public:
  static constexpr int kUsage = 2;
  static constexpr int kFailure = 1;

  HostError(int status, const std::string& message)
      : std::runtime_error(message), status_(status) {}

  static HostError Usage(const std::string& message) { return HostError(kUsage, message); }
  static HostError Failure(const std::string& message) { return HostError(kFailure, message); }

  int Status() const { return status_; }

 private:
  int status_;
};

}  // namespace nuvhost

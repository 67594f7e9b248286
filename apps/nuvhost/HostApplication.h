#pragma once

#include <span>
#include <string>

namespace nuvhost {

struct Invocation;

// nuvhost itself: reads the command line, runs the command and answers the exit status. Every
// error ends up as one line on standard error (and in the session log when one is open).
class HostApplication {
 public:
  // `args` excludes the program name.
  static int Run(std::span<const std::string> args);

 private:
  static void RunScript(const Invocation& invocation);
  static void RunPlay(const Invocation& invocation);
  static void RunRecord(const Invocation& invocation);
};

}  // namespace nuvhost

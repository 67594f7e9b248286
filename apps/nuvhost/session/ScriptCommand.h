#pragma once

namespace nuvhost {

struct Invocation;

// `script FILE` (or `-` for standard input): a session on the chosen clock runs the script, its
// log going to --log, else to standard output. Shared by nuvhost and its WebAssembly build, so
// that both write the same log. Throws a HostError naming the script on failure, once the log
// holds the error and the session is ended.
class ScriptCommand {
 public:
  static void Run(const Invocation& invocation);
};

}  // namespace nuvhost

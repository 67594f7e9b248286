#pragma once

#include <cstdio>
#include <string>

namespace nuvhost {

struct Invocation;

// `nuvhost record A B C... -o DIR/`: each model of this process's shard is recorded by a
// `nuvhost record MODEL -o DIR/<name>.<ext>` process of its own, at most --jobs at a time, so
// that a model that crashes or fails its run stops only itself. One line per model as it ends
// (its output, or the error line it ended with) and a summary go to `out`.
class BatchRecord {
 public:
  // `program`: the nuvhost to run for each model (by default this process's own executable).
  explicit BatchRecord(const Invocation& invocation, std::string program = "/proc/self/exe",
                       std::FILE* out = stdout);

  // Throws a usage HostError for a shard that cannot be told, a failure when a model failed
  // (after every other one ended). SIGINT, SIGTERM or SIGHUP are passed to the running models,
  // which remove what they had begun; the error then has status 128 + the signal once all of
  // them ended.
  void Run();

  // Models at once without --jobs: half the processors this process may run on, at least 1.
  static int DefaultJobs();

 private:
  const Invocation& invocation_;
  std::string program_;
  std::FILE* out_;
};

}  // namespace nuvhost

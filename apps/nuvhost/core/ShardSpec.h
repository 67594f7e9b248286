#pragma once

#include <functional>
#include <optional>
#include <string>

namespace nuvhost {

// Which part of a list of models one process records: every Count-th model, starting at
// Index (0-based, in the order given). "auto" leaves the part to the job engine that started
// the process: a Slurm job array's task, or an indexed job's completion index.
class ShardSpec {
 public:
  struct Shard {
    int index = 0;
    int count = 1;
    bool Takes(std::size_t position) const {
      return position % static_cast<std::size_t>(count) == static_cast<std::size_t>(index);
    }
  };
  // Looks up an environment variable; nullptr when it is not set.
  using Environment = std::function<const char*(const char*)>;

  // "I/N" or "auto", as --shard takes it; throws a usage HostError naming --shard.
  static ShardSpec Parse(const std::string& word);

  bool Automatic() const { return automatic_; }

  // The shard of this process. For auto: from JOB_COMPLETION_INDEX when `count` (--shard-count)
  // is given, else from SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT (relative to
  // SLURM_ARRAY_TASK_MIN and SLURM_ARRAY_TASK_STEP when those are set). Throws a usage HostError
  // naming the variable at fault.
  Shard Resolve(std::optional<int> count, const Environment& environment) const;

 private:
  bool automatic_ = false;
  Shard given_;
};

}  // namespace nuvhost

/*
 * Works out which shard of a list this process takes, either from an explicit I/N or from the
 * variables a job engine sets. Parse checks the word and keeps either the pair or the automatic
 * flag; Resolve later returns that pair or reads the environment through the function it is given.
 * Either way the result satisfies 0 <= index < count, so Takes never divides by zero.
 */
#include "core/ShardSpec.h"

#include "core/ErrorWords.h"
#include "core/HostError.h"
#include "core/NumberWords.h"

namespace nuvhost {

namespace {

std::string Quote(const std::string& word) {
  return ErrorWords::Printable(ErrorWords::Quoted(word));
}

// A variable that must hold a whole number of at least `low`.
int Variable(const ShardSpec::Environment& environment, const char* name, int low,
             const std::string& why) {
  const char* value = environment(name);
  if (!value) throw HostError::Usage(std::string(name) + ": not set (" + why + ")");
  // An empty value, trailing text and a number beyond int all give nullopt, and are reported just
  // like one below the limit.
  const auto number = NumberWords::ParseInt(value);
  if (!number || *number < low)
    throw HostError::Usage(std::string(name) + ": " + Quote(value) + " is not a whole number of " +
                           std::to_string(low) + " or more");
  return *number;
}

}  // namespace

ShardSpec ShardSpec::Parse(const std::string& word) {
  ShardSpec result;
  if (word == "auto") {
    result.automatic_ = true;
    return result;
  }
  // "2/8" splits into "2" and "8". With "1/2/3" the count would be "2/3", which ParseInt refuses,
  // so a second slash needs no check of its own.
  const std::size_t slash = word.find('/');
  const auto index =
      slash == std::string::npos ? std::nullopt : NumberWords::ParseInt(word.substr(0, slash));
  const auto count =
      slash == std::string::npos ? std::nullopt : NumberWords::ParseInt(word.substr(slash + 1));
  if (!index || !count || *index < 0 || *count < 1)
    throw HostError::Usage("--shard: " + Quote(word) +
                           " is not I/N (a whole number I from 0, a count N from 1) or auto");
  if (*index >= *count)
    throw HostError::Usage("--shard: " + Quote(word) + ": I counts from 0 and must be below N");
  result.given_ = {*index, *count};
  return result;
}

ShardSpec::Shard ShardSpec::Resolve(std::optional<int> count,
                                    const Environment& environment) const {
  // An explicit I/N wins: neither the count nor the environment is looked at.
  if (!automatic_) return given_;
  if (count) {
    const int index = Variable(environment, "JOB_COMPLETION_INDEX", 0,
                               "--shard auto with --shard-count reads an indexed job's index");
    // Variable has only checked the lower bound; with a count of 4, indexes 0 to 3 pass.
    if (index >= *count)
      throw HostError::Usage("JOB_COMPLETION_INDEX: " + std::to_string(index) +
                             " is not below --shard-count " + std::to_string(*count));
    return {index, *count};
  }
  const std::string why =
      "--shard auto runs as a task of a Slurm job array; elsewhere give I/N, or --shard-count N "
      "with JOB_COMPLETION_INDEX";
  const int id = Variable(environment, "SLURM_ARRAY_TASK_ID", 0, why);
  const int tasks = Variable(environment, "SLURM_ARRAY_TASK_COUNT", 1, why);
  // An array need not start at 0 nor go in steps of 1 (--array=1-8, --array=0-14:2).
  const int first = environment("SLURM_ARRAY_TASK_MIN")
                        ? Variable(environment, "SLURM_ARRAY_TASK_MIN", 0, why)
                        : 0;
  const int step = environment("SLURM_ARRAY_TASK_STEP")
                       ? Variable(environment, "SLURM_ARRAY_TASK_STEP", 1, why)
                       : 1;
  // The step is at least 1 here, so the remainder and the division are defined. For --array=0-14:2
  // there are 8 tasks: id 6 gives index 3, id 7 falls between steps, and id 16 would give index 8,
  // which is out of range.
  if (id < first || (id - first) % step != 0 || (id - first) / step >= tasks)
    throw HostError::Usage("SLURM_ARRAY_TASK_ID: " + std::to_string(id) +
                           " is not one of the array's " + std::to_string(tasks) + " tasks from " +
                           std::to_string(first) + " in steps of " + std::to_string(step));
  // For --array=1-8, id 8 becomes index 7 of 8.
  return {(id - first) / step, tasks};
}

}  // namespace nuvhost

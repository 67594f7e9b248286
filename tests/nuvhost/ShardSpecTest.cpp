/*
 * Checks how a shard given as I/N or as auto becomes an index and a count, and which positions of
 * a list that shard takes. The table test parses a row's word, then resolves it with the row's
 * shard count and a lookup over the row's own map, so the real environment of the test process
 * plays no part. A row ends in a shard or in a HostError, and one test body checks both ends.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "core/HostError.h"
#include "core/ShardSpec.h"

namespace nuvhost {
namespace {

struct ResolveCase {
  const char* name;
  const char* word;
  // When set, auto reads JOB_COMPLETION_INDEX: a Slurm task id beside it is passed over, and does
  // not step in when the index is missing.
  std::optional<int> shardCount;
  std::map<std::string, std::string> environment;
  int index;  // -1: an error
  int count;
  const char* error;
};

// For a Slurm array the index is (id - min) / step, with min 0 and step 1 when unset: id 14 in
// steps of 2 from 0 is shard 7 of 8, and id 3 from 1 is shard 2 of 3.
const ResolveCase resolveData[] = {
    {"GivenIgnoresTheEnvironment", "2/5", std::nullopt, {{"SLURM_ARRAY_TASK_ID", "0"}}, 2, 5, ""},
    {"SlurmArray",
     "auto",
     std::nullopt,
     {{"SLURM_ARRAY_TASK_ID", "1"}, {"SLURM_ARRAY_TASK_COUNT", "3"}},
     1,
     3,
     ""},
    {"SlurmArrayFromOne",
     "auto",
     std::nullopt,
     {{"SLURM_ARRAY_TASK_ID", "3"}, {"SLURM_ARRAY_TASK_COUNT", "3"}, {"SLURM_ARRAY_TASK_MIN", "1"}},
     2,
     3,
     ""},
    {"SlurmArrayInSteps",
     "auto",
     std::nullopt,
     {{"SLURM_ARRAY_TASK_ID", "14"},
      {"SLURM_ARRAY_TASK_COUNT", "8"},
      {"SLURM_ARRAY_TASK_MIN", "0"},
      {"SLURM_ARRAY_TASK_STEP", "2"}},
     7,
     8,
     ""},
    {"IndexedJob",
     "auto",
     4,
     {{"JOB_COMPLETION_INDEX", "3"}, {"SLURM_ARRAY_TASK_ID", "0"}},
     3,
     4,
     ""},
    {"NotInAnArray",
     "auto",
     std::nullopt,
     {},
     -1,
     0,
     "SLURM_ARRAY_TASK_ID: not set (--shard auto runs as a task of a Slurm job array; elsewhere "
     "give I/N, or --shard-count N with JOB_COMPLETION_INDEX)"},
    {"ArrayWithoutCount",
     "auto",
     std::nullopt,
     {{"SLURM_ARRAY_TASK_ID", "0"}},
     -1,
     0,
     "SLURM_ARRAY_TASK_COUNT: not set (--shard auto runs as a task of a Slurm job array; "
     "elsewhere give I/N, or --shard-count N with JOB_COMPLETION_INDEX)"},
    {"TaskIdNotANumber",
     "auto",
     std::nullopt,
     {{"SLURM_ARRAY_TASK_ID", "x1"}, {"SLURM_ARRAY_TASK_COUNT", "3"}},
     -1,
     0,
     "SLURM_ARRAY_TASK_ID: 'x1' is not a whole number of 0 or more"},
    {"CountZero",
     "auto",
     std::nullopt,
     {{"SLURM_ARRAY_TASK_ID", "0"}, {"SLURM_ARRAY_TASK_COUNT", "0"}},
     -1,
     0,
     "SLURM_ARRAY_TASK_COUNT: '0' is not a whole number of 1 or more"},
    {"TaskIdPastTheArray",
     "auto",
     std::nullopt,
     {{"SLURM_ARRAY_TASK_ID", "3"}, {"SLURM_ARRAY_TASK_COUNT", "3"}},
     -1,
     0,
     "SLURM_ARRAY_TASK_ID: 3 is not one of the array's 3 tasks from 0 in steps of 1"},
    {"IndexedJobWithoutIndex",
     "auto",
     2,
     {{"SLURM_ARRAY_TASK_ID", "0"}, {"SLURM_ARRAY_TASK_COUNT", "2"}},
     -1,
     0,
     "JOB_COMPLETION_INDEX: not set (--shard auto with --shard-count reads an indexed job's "
     "index)"},
    {"IndexedJobPastCount",
     "auto",
     2,
     {{"JOB_COMPLETION_INDEX", "2"}},
     -1,
     0,
     "JOB_COMPLETION_INDEX: 2 is not below --shard-count 2"},
};

class ShardResolve : public testing::TestWithParam<ResolveCase> {};

TEST_P(ShardResolve, FromTheWordOrTheJobEngine) {
  const ResolveCase& c = GetParam();
  // Null stands for a variable that is not set, as with getenv.
  const auto lookup = [&c](const char* name) -> const char* {
    const auto found = c.environment.find(name);
    return found == c.environment.end() ? nullptr : found->second.c_str();
  };
  // Parsing stays outside the try because each word here must parse: an exception from it fails
  // the test, and only Resolve may give the expected error.
  const ShardSpec given = ShardSpec::Parse(c.word);
  try {
    const ShardSpec::Shard shard = given.Resolve(c.shardCount, lookup);
    EXPECT_EQ(shard.index, c.index);
    EXPECT_EQ(shard.count, c.count);
    // Fails a row that expects an error when Resolve returns a shard after all.
    EXPECT_STREQ("", c.error);
  } catch (const HostError& error) {
    EXPECT_EQ(error.Status(), HostError::kUsage);
    EXPECT_EQ(c.index, -1);
    EXPECT_STREQ(error.what(), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(Environments, ShardResolve, testing::ValuesIn(resolveData),
                         [](const auto& info) { return std::string(info.param.name); });

// Every model is in exactly one shard, every N-th from the I-th in the order given.
TEST(ShardSpec, ShardsSplitTheListWhole) {
  std::string taken;
  for (int index = 0; index < 3; ++index) {
    const ShardSpec::Shard shard = ShardSpec::Parse(std::to_string(index) + "/3").Resolve({}, {});
    // Position p goes to shard p % 3. Seven positions do not divide evenly, so the shards take 3,
    // 2 and 2 of them.
    for (std::size_t position = 0; position < 7; ++position)
      if (shard.Takes(position)) taken += std::to_string(position);
    // The bar ends each shard's part, so a position left out, taken twice or put in the wrong
    // shard changes the string.
    taken += "|";
  }
  EXPECT_EQ(taken, "036|14|25|");
}

}  // namespace
}  // namespace nuvhost

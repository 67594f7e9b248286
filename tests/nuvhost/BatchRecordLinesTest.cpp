#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "core/CommandLine.h"
#include "core/HostError.h"
#include "record/BatchRecord.h"
#include "record/FrameRenderers.h"

namespace nuvhost {
namespace {

// The batch with a stand-in for nuvhost: a shell script that does what its model's name says,
// so that a crash, a failure and what runs at once can be shown without rendering.
class BatchRecordLines : public TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    program_ = Write("fake-nuvhost",
                     "#!/bin/sh\n"
                     "# record MODEL -o OUTPUT ...\n"
                     "model=$(basename \"$2\")\n"
                     "mkdir \"$(dirname \"$0\")/running/$model\"\n"
                     "ls \"$(dirname \"$0\")/running\" | wc -l >>\"$(dirname \"$0\")/at-once\"\n"
                     "sleep 0.2\n"
                     "rmdir \"$(dirname \"$0\")/running/$model\"\n"
                     "case $model in\n"
                     "  crash*) kill -SEGV $$ ;;\n"
                     "  fail*) echo \"nuvhost: warning: a texture\"; "
                     "echo \"nuvhost: $2: cannot read the model\" >&2; exit 1 ;;\n"
                     "  quiet*) exit 3 ;;\n"
                     "esac\n"
                     "echo \"$@\" >\"$4\"\n");
    ::chmod(program_.c_str(), 0755);
    std::filesystem::create_directories(folder_ / "running");
  }

  // Runs the batch on `models`; what it says in `said`, the error it ended with returned.
  std::string Run(std::vector<std::string> words, std::string& said) {
    words.insert(words.begin(), "record");
    const Invocation invocation = CommandLine::Parse(words);
    std::FILE* out = std::tmpfile();
    std::string error;
    try {
      BatchRecord(invocation, program_, out).Run();
    } catch (const HostError& e) {
      error = std::to_string(e.Status()) + " " + e.what();
    }
    std::rewind(out);
    said.clear();
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, out)) said.append(buffer, got);
    std::fclose(out);
    return error;
  }

  std::string program_;
};

TEST_F(BatchRecordLines, CrashAndFailureStopOnlyTheirModel) {
  const std::string out = PathOf("out") + "/";
  std::string said;
  const std::string error = Run(
      {"crash.obj", "fail.obj", "good.obj", "quiet.obj", "-o", out, "--jobs", "2", "--size", "8x8"},
      said);
  EXPECT_EQ(error, "1 3 of 4 models failed");
  // Each model's line as it ends; the model's own words follow a failure's line, indented.
  EXPECT_NE(said.find("crash.obj: failed: ended by SIGSEGV\n"), std::string::npos) << said;
  EXPECT_NE(said.find("fail.obj: failed: cannot read the model\n    nuvhost: warning: a "
                      "texture\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("quiet.obj: failed: its run ended with status 3\n"), std::string::npos)
      << said;
  EXPECT_NE(said.find("good.obj -> " + out + "good.gif ("), std::string::npos) << said;
  EXPECT_NE(said.find("1 of 4 models recorded into " + out), std::string::npos) << said;
  EXPECT_NE(said.find("; failed: crash.obj, fail.obj, quiet.obj\n"), std::string::npos) << said;
  // The model's run gets its output and the options that are not the batch's, and its share
  // of the renderers, two runs at once.
  std::ifstream written(out + "good.gif");
  std::string words;
  std::getline(written, words);
  const int renderers = std::max(1, FrameRenderers::DefaultThreads() / 2);
  EXPECT_EQ(words, "record good.obj -o " + out + "good.gif --size 8x8 --render-threads " +
                       std::to_string(renderers));

  // Never more at once than --jobs; more than one when there is room.
  std::ifstream counts(PathOf("at-once"));
  int most = 0;
  for (int count = 0; counts >> count;) most = std::max(most, count);
  EXPECT_EQ(most, 2);
}

// A model's name reaches the terminal with its controls escaped, in its line, in the run's
// own words and in the summary; the run's words lose the name they repeat.
// Renderers asked for go to every run as they are, in place of the runs' share.
TEST_F(BatchRecordLines, RenderThreadsGivenGoToEveryRunAsTheyAre) {
  const std::string out = PathOf("out") + "/";
  std::string said;
  ASSERT_EQ(Run({"a.obj", "b.obj", "-o", out, "--render-threads", "3"}, said), "") << said;
  const auto words = [&out](const std::string& name) {
    std::ifstream written(out + name + ".gif");
    std::string line;
    std::getline(written, line);
    return line;
  };
  EXPECT_EQ(words("a"), "record a.obj -o " + out + "a.gif --render-threads 3");
  EXPECT_EQ(words("b"), "record b.obj -o " + out + "b.gif --render-threads 3");
}

TEST_F(BatchRecordLines, NamesAreShownWithTheirControlsEscaped) {
  const std::string out = PathOf("out") + "/";
  std::string said;
  const std::string error =
      Run({"fail\x1b]0;owned\x07.obj", "good\n\xc2\x9b.obj", "-o", out, "--jobs", "1"}, said);
  EXPECT_EQ(error, "1 1 of 2 models failed");
  EXPECT_NE(said.find("] fail\\x1b]0;owned\\x07.obj: failed: cannot read the model\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("] good\\x0a\\xc2\\x9b.obj -> " + out + "good_\\xc2\\x9b.gif ("),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("; failed: fail\\x1b]0;owned\\x07.obj\n"), std::string::npos) << said;
  for (const char c : said)
    EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)) << said;
  EXPECT_EQ(said.find("\xc2\x9b"), std::string::npos) << said;
}

TEST_F(BatchRecordLines, ShardWithoutModelsSaysSo) {
  std::string said;
  EXPECT_EQ(Run({"a.obj", "b.obj", "-o", PathOf("out") + "/", "--shard", "2/3"}, said), "");
  EXPECT_EQ(said, "no models in shard 2/3 of a list of 2\n");
  EXPECT_FALSE(std::filesystem::exists(PathOf("out")));
}

}  // namespace
}  // namespace nuvhost

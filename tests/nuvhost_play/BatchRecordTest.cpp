#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "PlayFixture.h"

namespace nuvhost {
namespace {

const char kTriangleObj[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
const char kTriangleStl[] =
    "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 "
    "0\nendloop\nendfacet\nendsolid t\n";

// record of many models, run as a person runs it: nuvhost as a child process, which starts a
// process of its own per model.
class BatchRecord : public PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    std::filesystem::create_directories(dir_ / "a");
    std::filesystem::create_directories(dir_ / "b");
    Write("a/x.obj", kTriangleObj);
    Write("b/x.stl", kTriangleStl);
    Write("c.obj", kTriangleObj);
    Write("broken.obj", "not a model\x01");
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    PlayFixture::TearDown();
  }

  // Starts nuvhost with `words`, this test's settings and module, and `environment` added to
  // ours; standard output and error go to out.txt.
  void Start(std::vector<std::string> words, std::vector<std::string> environment = {}) {
    words.insert(words.begin(), NUVHOST_BINARY);
    words.insert(words.end(), {"--settings-dir", SettingsDir(), "--modules", NUVHOST_MODULE_DIR});
    pid_ =
        StartChild(std::move(words), PathOf("out.txt"), PathOf("out.txt"), std::move(environment));
    ASSERT_GT(pid_, 0);
  }
  // The exit status, 128 + N for an end by signal N.
  int Wait() {
    const int status = WaitChild(pid_);
    pid_ = -1;
    return status;
  }
  int Run(std::vector<std::string> words, std::vector<std::string> environment = {}) {
    Start(std::move(words), std::move(environment));
    return Wait();
  }

  // The names in a folder of the test's.
  std::set<std::string> Listing(const std::string& folder) const {
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(PathOf(folder), ignored))
      names.insert(entry.path().filename().string());
    return names;
  }

  pid_t pid_ = -1;
};

TEST_F(BatchRecord, ModelThatFailsIsReportedAndTheOthersAreRecorded) {
  const int status =
      Run({"record", PathOf("a/x.obj"), PathOf("broken.obj"), PathOf("b/x.stl"), "-o",
           PathOf("out/"), "--jobs", "2", "--size", "32x24", "--duration", "1"});
  const std::string said = Read(PathOf("out.txt"));
  EXPECT_EQ(status, 1) << said;
  // Same stems, in the order given; nothing of the broken model, no temporary left.
  EXPECT_EQ(Listing("out"), (std::set<std::string>{"x.gif", "x-2.gif"})) << said;
  for (const char* name : {"out/x.gif", "out/x-2.gif"}) {
    const GifInfo gif = ReadGif(PathOf(name));
    EXPECT_TRUE(gif.ok) << name;
    EXPECT_EQ(gif.width, 32) << name;
    EXPECT_EQ(gif.delays.size(), 29u) << name;  // one second of 34 ms ticks
  }
  EXPECT_NE(said.find("] " + PathOf("broken.obj") + ": failed: cannot read the model"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("] " + PathOf("b/x.stl") + " -> " + PathOf("out/x-2.gif")), std::string::npos)
      << said;
  EXPECT_NE(said.find("2 of 3 models recorded into " + PathOf("out/")), std::string::npos) << said;
  EXPECT_NE(said.find("nuvhost: 1 of 3 models failed"), std::string::npos) << said;
}

// A user's write-protected output is refused as a shell's redirection refuses it, and the
// other models are recorded, his writable output replaced.
TEST_F(BatchRecord, WriteProtectedOutputAloneIsRefused) {
  if (!UnprivilegedMayRun(NUVHOST_BINARY))
    GTEST_SKIP() << "the unprivileged user may not run " << NUVHOST_BINARY
                 << ": a folder on its way is closed to others";
  std::filesystem::create_directories(PathOf("out"));
  const std::string kept = Write("out/c.gif", "old");
  const std::string replaced = Write("out/x.gif", "old");
  ASSERT_EQ(::chmod(kept.c_str(), 0444), 0);
  ASSERT_TRUE(GiveToUnprivileged({kept, replaced}, {dir_.string(), SettingsDir(), PathOf("out")}));
  std::vector<std::string> words = {NUVHOST_BINARY,
                                    "record",
                                    PathOf("a/x.obj"),
                                    PathOf("c.obj"),
                                    PathOf("b/x.stl"),
                                    "-o",
                                    PathOf("out/"),
                                    "--size",
                                    "32x24",
                                    "--duration",
                                    "1",
                                    "--settings-dir",
                                    SettingsDir(),
                                    "--modules",
                                    NUVHOST_MODULE_DIR};
  pid_ = StartUnprivileged(std::move(words), PathOf("out.txt"));
  ASSERT_GT(pid_, 0);
  const int status = Wait();
  const std::string said = Read(PathOf("out.txt"));
  EXPECT_EQ(status, 1) << said;
  EXPECT_TRUE(Read(kept) == "old") << "left as it was";
  EXPECT_EQ(Listing("out"), (std::set<std::string>{"x.gif", "c.gif", "x-2.gif"})) << said;
  for (const char* name : {"out/x.gif", "out/x-2.gif"})
    EXPECT_TRUE(ReadGif(PathOf(name)).ok) << name;
  EXPECT_NE(said.find("] " + PathOf("c.obj") + ": failed: " + kept +
                      ": not replaced: the file is write-protected (Permission denied)\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("nuvhost: 1 of 3 models failed"), std::string::npos) << said;
}

// Each shard takes every N-th model, named as in the whole list, so that shards side by side
// never write the same name; auto takes its shard from the job array's task.
// --sheet and --frames go to each model's run: a sheet is a PNG file per model.
TEST_F(BatchRecord, EachModelGetsItsSheetOfPoses) {
  ASSERT_EQ(Run({"record", PathOf("a/x.obj"), PathOf("c.obj"), "-o", PathOf("out/"), "--format",
                 "png", "--sheet", "3x1", "--size", "32x24"}),
            0)
      << Read(PathOf("out.txt"));
  EXPECT_EQ(Listing("out"), (std::set<std::string>{"x.png", "c.png"}));
  for (const char* name : {"out/x.png", "out/c.png"}) {
    const Png sheet = ReadPng(PathOf(name));
    EXPECT_EQ(sheet.width, 96) << name;
    EXPECT_EQ(sheet.height, 24) << name;
  }
}

TEST_F(BatchRecord, ShardsTakeTheirModelsUnderTheNamesOfTheWholeList) {
  const std::vector<std::string> models = {PathOf("a/x.obj"), PathOf("c.obj"), PathOf("b/x.stl")};
  std::vector<std::string> first = {"record"};
  first.insert(first.end(), models.begin(), models.end());
  first.insert(first.end(), {"-o", PathOf("one/"), "--format", "png", "--size", "16x12",
                             "--duration", "1", "--shard", "1/2"});
  ASSERT_EQ(Run(first), 0) << Read(PathOf("out.txt"));
  EXPECT_EQ(Listing("one"), std::set<std::string>{"c"});
  EXPECT_EQ(Listing("one/c").size(), 29u);

  std::vector<std::string> second = {"record"};
  second.insert(second.end(), models.begin(), models.end());
  second.insert(second.end(),
                {"-o", PathOf("two/"), "--size", "16x12", "--duration", "1", "--shard", "auto"});
  ASSERT_EQ(Run(second, {"SLURM_ARRAY_TASK_ID=0", "SLURM_ARRAY_TASK_COUNT=2"}), 0)
      << Read(PathOf("out.txt"));
  EXPECT_EQ(Listing("two"), (std::set<std::string>{"x.gif", "x-2.gif"}));

  ASSERT_EQ(Run(second, {"SLURM_ARRAY_TASK_ID=2", "SLURM_ARRAY_TASK_COUNT=2"}), 2);
  EXPECT_NE(Read(PathOf("out.txt"))
                .find("nuvhost: SLURM_ARRAY_TASK_ID: 2 is not one of the array's 2 tasks"),
            std::string::npos)
      << Read(PathOf("out.txt"));
}

// A stop by signal reaches every model being recorded: each removes what it began, and the
// batch ends with the signal's status once they all ended.
TEST_F(BatchRecord, SignalStopsEveryModelAndLeavesNothing) {
  Start({"record", PathOf("a/x.obj"), PathOf("b/x.stl"), PathOf("c.obj"), "-o", PathOf("out/"),
         "--jobs", "2", "--size", "640x480", "--duration", "60"});
  // Both runs have begun once their temporary files are there.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Listing("out").size() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(Listing("out").size(), 2u) << Read(PathOf("out.txt"));
  ASSERT_EQ(::kill(pid_, SIGTERM), 0);
  const int status = Wait();
  const std::string said = Read(PathOf("out.txt"));
  EXPECT_EQ(status, 128 + SIGTERM) << said;
  EXPECT_EQ(Listing("out"), std::set<std::string>{}) << said;
  EXPECT_NE(said.find("stopped by SIGTERM: 0 of 3 models recorded"), std::string::npos) << said;
}

// The processes whose parent is `parent`, from /proc.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), {});
    // pid (comm) state ppid ...: the name may hold spaces and parentheses.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    pid_t ppid = 0;
    if (rest >> state >> ppid && ppid == parent) children.push_back(std::stoi(name));
  }
  return children;
}

// A batch killed outright passes no signal on: its runs end all the same when it does, each
// removing the temporary file it began.
TEST_F(BatchRecord, RunsEndWithTheirKilledParentAndLeaveNothing) {
  // Orphaned, the runs become this process's children, to be waited for here.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  Start({"record", PathOf("a/x.obj"), PathOf("b/x.stl"), "-o", PathOf("out/"), "--jobs", "2",
         "--size", "640x480", "--duration", "60"});
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Listing("out").size() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(Listing("out").size(), 2u) << Read(PathOf("out.txt"));
  const std::vector<pid_t> runs = ChildrenOf(pid_);
  ASSERT_EQ(runs.size(), 2u);
  ASSERT_EQ(::kill(pid_, SIGKILL), 0);
  EXPECT_EQ(Wait(), 128 + SIGKILL);

  // A minute's recording each, unless they stop.
  deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::vector<pid_t> running = runs;
  while (!running.empty() && std::chrono::steady_clock::now() < deadline) {
    for (auto it = running.begin(); it != running.end();) {
      int status = 0;
      if (::waitpid(*it, &status, WNOHANG) == *it) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
        it = running.erase(it);
      } else {
        ++it;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(running.empty()) << running.size() << " runs went on without their parent";
  for (const pid_t run : running) {
    ::kill(run, SIGKILL);
    ::waitpid(run, nullptr, 0);
  }
  // What else came to this process (an import's child, say) ended with its run.
  while (::waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_EQ(Listing("out"), std::set<std::string>{});
}

}  // namespace
}  // namespace nuvhost

// The exit status and the one-line messages of nuvhost's commands.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HostApplication.h"
#include "TempDir.h"

namespace nuvhost {
namespace {

// One command line for nuvhost and the answer it must give. The words go to HostApplication::Run()
// as they stand, without a program name in front.
struct RunCase {
  const char* name;
  std::vector<std::string> input;
  // The cases expect 0 for a command that did its work, 2 for a wrong command line and 1 for a run
  // that failed later, such as on a file that is not there.
  int status;
  // An empty text here is stricter than a prefix: the test then wants nothing at all on standard
  // output.
  const char* output;  // standard output starts with this
  const char* error;   // standard error, whole
};

const RunCase runData[] = {
    {"Version", {"--version"}, 0, "nuvhost 0.2.0\n", ""},
    {"Help", {"--help"}, 0, "usage:\n  nuvhost play", ""},
    {"NoCommand", {}, 2, "", "nuvhost: no command given (try 'nuvhost --help')\n"},
    {"UsageErrorBeforeAnythingRuns",
     {"play", "--loop", "twice"},
     2,
     "",
     "nuvhost: --loop: 'twice' is not once, loop or bounce\n"},
    {"PlayModelMissing",
     {"play", "/nonexistent/model.obj", "--loop", "bounce"},
     1,
     "",
     "nuvhost: /nonexistent/model.obj: no such file\n"},
    {"RecordModelMissing",
     {"record", "/nonexistent/model.stl", "-o", "out.gif"},
     1,
     "",
     "nuvhost: /nonexistent/model.stl: no such file\n"},
    {"ScriptMissing",
     {"script", "/nonexistent/session.nuv"},
     1,
     "",
     "nuvhost: /nonexistent/session.nuv: cannot read the script: No such file or directory\n"},
    {"ModuleMissing",
     {"script", "/dev/null", "--modules", "/nonexistent"},
     1,
     R"x({"t":0,"error":"libNUVRbaTurntable.so: not found in /nonexistent (see --modules and $NUV_MODULE_PATH)"})x"
     "\n",
     "nuvhost: libNUVRbaTurntable.so: not found in /nonexistent (see --modules and "
     "$NUV_MODULE_PATH)\n"},
    {"LogNotWritable",
     {"script", "/dev/null", "--log", "/nonexistent/log.jsonl"},
     1,
     "",
     "nuvhost: /nonexistent/log.jsonl: cannot write the session log: No such file or "
     "directory\n"},
};

class HostApplicationRun : public testing::TestWithParam<RunCase> {};

// Runs the command inside the test process, so status and messages come back without starting a
// program. Both captures end before the first check; otherwise a failure message that gtest prints
// would land in the captured text.
TEST_P(HostApplicationRun, AnswersStatusAndMessage) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = HostApplication::Run(GetParam().input);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, GetParam().status);
  // Only as many characters as the expected text has are compared, so the help can grow after its
  // first lines. An output shorter than that fails the comparison; substr() does not throw here,
  // as it starts at 0.
  EXPECT_EQ(out.substr(0, std::string(GetParam().output).size()), GetParam().output) << out;
  // The prefix check above passes for any output when the expected text is empty, so silence needs
  // its own check.
  if (!*GetParam().output) {
    EXPECT_EQ(out, "");
  }
  EXPECT_EQ(err, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Commands, HostApplicationRun, testing::ValuesIn(runData),
                         [](const auto& info) { return std::string(info.param.name); });

// A model the importer cannot cope with ends the run with one line and status 1, before the
// module is loaded: "@" in the words stands for the model's path in a fresh folder.
struct ModelCase {
  const char* name;
  const char* model;  // the file's content; null: a FIFO
  std::vector<std::string> input;
  const char* error;  // after "nuvhost: PATH: "
};

// The huge model declares 20000000 vertices of three floats, 240000000 bytes, but carries 12 bytes
// of data, one vertex. It is the declared size that goes far past the 16 MB limit. The time limit
// comes back in the message as it was given, 1.5 as "1.5 s".
const ModelCase modelData[] = {
    {"PlayHangingImport",
     "ply\nformat ascii 1.0 ",
     {"play", "@", "--import-timeout", "1"},
     "the importer gave up after 1 s"},
    {"RecordHangingImport",
     "ply\nformat ascii 1.0 ",
     {"record", "@", "-o", "@.gif", "--import-timeout", "1.5"},
     "the importer gave up after 1.5 s"},
    {"RecordHugeImport",
     "ply\nformat binary_little_endian 1.0\nelement vertex 20000000\nproperty float x\n"
     "property float y\nproperty float z\nend_header\nAAAABBBBCCCC",
     {"record", "@", "-o", "@.gif", "--import-memory", "16"},
     "the importer needed more than 16 MB"},
    {"PlayFifo", nullptr, {"play", "@"}, "is not a regular file"},
};

class HostApplicationModel : public testing::TestWithParam<ModelCase> {
 protected:
  // A fatal failure here skips the test body, so no case runs without its folder. gtest still
  // calls TearDown() afterwards.
  void SetUp() override { ASSERT_TRUE(folder_.Make("nuvhost_model")) << folder_.Error(); }
  void TearDown() override { folder_.Remove(); }
  nuvtestsupport::TempDir folder_;
};

TEST_P(HostApplicationModel, FailsWithOneLineNamingTheModel) {
  const std::string path = folder_.PathOf("model.ply");
  // The stream is a temporary: it is flushed and closed at the end of its statement, so the
  // content is on disk before the command reads it.
  if (GetParam().model)
    std::ofstream(path, std::ios::binary) << GetParam().model;
  else
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  std::vector<std::string> input = GetParam().input;
  // Only the leading "@" is replaced, so "@.gif" becomes the model's path with ".gif" added, in
  // the same folder, and is removed along with it.
  for (std::string& word : input)
    if (word.starts_with("@")) word.replace(0, 1, path);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = HostApplication::Run(input);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "");
  // The whole text is compared, so a second line from the importer or the host would fail the
  // case.
  EXPECT_EQ(err, "nuvhost: " + path + ": " + GetParam().error + "\n");
}

INSTANTIATE_TEST_SUITE_P(Models, HostApplicationModel, testing::ValuesIn(modelData),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether `text` holds nothing a terminal acts on but the ends of its lines.
bool HarmlessLines(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7f || (byte >= 0x80 && byte < 0xa0))
      return false;
    if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0)
      return false;
  }
  return true;
}

// A file name may hold any byte but '/' and NUL: every message naming one shows its controls
// as escapes, on standard error and in the log alike, and names it once.
TEST(HostApplicationNames, ControlsInNamesAreEscapedInEveryMessage) {
  nuvtestsupport::TempDir folder;
  ASSERT_TRUE(folder.Make("nuvhost_names")) << folder.Error();
  const std::string name = "n\x1b[2J\n\xc2\x9b";
  const std::string shown = R"(n\x1b[2J\x0a\xc2\x9b)";
  const std::string dir = folder.Path() + "/";
  std::ofstream(dir + name + "2.obj") << "not a model";
  std::ofstream(dir + name) << "a file where a folder should be";
  std::ofstream(dir + "clear.nuv") << "Init object\nInit path\nClear\n";
  const struct {
    const char* name;
    std::vector<std::string> input;
    std::string error;  // standard error starts with this
  } cases[] = {
      {"MissingModel",
       {"record", dir + name + ".obj", "-o", dir + "x.gif"},
       "nuvhost: " + dir + shown + ".obj: no such file\n"},
      // The importer's own words follow the name, given once.
      {"BrokenModel",
       {"record", dir + name + "2.obj", "-o", dir + "x.gif"},
       "nuvhost: " + dir + shown + "2.obj: cannot read the model"},
      {"Output",
       {"record", "-o", dir + name + "/x.gif"},
       "nuvhost: " + dir + shown + "/x.gif: cannot look at the file (Not a directory)\n"},
      {"SettingsFolder",
       {"script", dir + "clear.nuv", "--settings-dir", dir + name, "--log", dir + "log.jsonl",
        "--modules", NUVHOST_MODULE_DIR},
       "nuvhost: " + dir + R"(n\x1b[2J)"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    const int status = HostApplication::Run(c.input);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1) << c.name;
    EXPECT_EQ(err.substr(0, c.error.size()), c.error) << c.name;
    EXPECT_TRUE(HarmlessLines(err)) << c.name << ": " << err;
  }
  // The log's text for people names the folder as standard error does; its JSON escapes are
  // its own.
  std::ifstream in(dir + "log.jsonl");
  const std::string log((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(log.find(R"("error":")" + dir + R"(n\\x1b[2J)"), std::string::npos) << log;
  EXPECT_EQ(log.find("\\u001b"), std::string::npos) << log;
}

// What is no script, given as one, ends in one line: a folder before the session opens, a line
// longer than any command (a device or a binary file, which would be read without end) as a
// script error naming the line, and a log that is the script itself (or a link to it), which
// would be truncated as it is read, before either is touched.
TEST(HostApplicationScript, ThatIsNoScriptEndsInOneLine) {
  nuvtestsupport::TempDir folder;
  ASSERT_TRUE(folder.Make("nuvhost_no_script")) << folder.Error();
  const std::string dir = folder.Path() + "/";
  ASSERT_TRUE(std::filesystem::create_directory(dir + "session.nuv"));
  std::ofstream(dir + "long.nuv") << "Init object\n" << std::string((1 << 20) + 1, 'x');
  const std::string kept = "Init object\nPlay\n";
  std::ofstream(dir + "kept.nuv") << kept;
  std::filesystem::create_symlink(dir + "kept.nuv", dir + "link.jsonl");
  const struct {
    std::string script, log;
    int status;
    std::string error;
  } cases[] = {
      {dir + "session.nuv", dir + "log.jsonl", 1,
       "nuvhost: " + dir + "session.nuv: is a folder, not a script\n"},
      {dir + "long.nuv", dir + "log.jsonl", 2,
       "nuvhost: " + dir + "long.nuv: line 2: longer than 1048576 bytes; not a script\n"},
      {dir + "kept.nuv", dir + "kept.nuv", 2,
       "nuvhost: --log '" + dir + "kept.nuv': is the script '" + dir +
           "kept.nuv' itself, which the log would overwrite\n"},
      {dir + "kept.nuv", dir + "link.jsonl", 2,
       "nuvhost: --log '" + dir + "link.jsonl': is the script '" + dir +
           "kept.nuv' itself, which the log would overwrite\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    const int status = HostApplication::Run(
        std::vector<std::string>{"script", c.script, "--log", c.log, "--settings-dir",
                                 dir + "settings", "--modules", NUVHOST_MODULE_DIR});
    EXPECT_EQ(status, c.status) << c.script;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
  }
  std::ifstream in(dir + "kept.nuv");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), kept);
}

// A log given as a file the run reads, the model or the environment (by a typo of --log for -o,
// say), is refused before it is opened, which would truncate the file.
TEST(HostApplicationScript, LogOverAFileTheRunReadsIsRefused) {
  nuvtestsupport::TempDir folder;
  ASSERT_TRUE(folder.Make("nuvhost_log_model")) << folder.Error();
  const std::string dir = folder.Path() + "/";
  const std::string model =
      "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
      "endloop\nendfacet\nendsolid t\n";
  const std::string sky =
      "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 2\n\x80\x80\x80\x81"
      "\x80\x80\x80\x81";
  std::ofstream(dir + "tri.stl") << model;
  std::ofstream(dir + "sky.hdr") << sky;
  const struct {
    std::string log, named, content;
  } cases[] = {
      {dir + "tri.stl", "the model '" + dir + "tri.stl'", model},
      {dir + "sky.hdr", "--environment '" + dir + "sky.hdr'", sky},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    const int status = HostApplication::Run(std::vector<std::string>{
        "record", dir + "tri.stl", "-o", dir + "x.gif", "--frames", "1", "--size", "8x8",
        "--environment", dir + "sky.hdr", "--log", c.log, "--settings-dir", dir + "settings",
        "--modules", NUVHOST_MODULE_DIR});
    EXPECT_EQ(status, 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "nuvhost: --log '" + c.log + "': is " + c.named +
                  " itself, which the log would overwrite\n");
    std::ifstream in(c.log, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), c.content);
    EXPECT_FALSE(std::filesystem::exists(dir + "x.gif"));
  }
}

}  // namespace
}  // namespace nuvhost

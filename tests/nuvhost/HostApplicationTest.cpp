// The exit status and the one-line messages of nuvhost's commands.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostApplication.h"

namespace nuvhost {
namespace {

struct RunCase {
  const char* name;
  std::vector<std::string> input;
  int status;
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

TEST_P(HostApplicationRun, AnswersStatusAndMessage) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = HostApplication::Run(GetParam().input);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, GetParam().status);
  EXPECT_EQ(out.substr(0, std::string(GetParam().output).size()), GetParam().output) << out;
  if (!*GetParam().output) {
    EXPECT_EQ(out, "");
  }
  EXPECT_EQ(err, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Commands, HostApplicationRun, testing::ValuesIn(runData),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nuvhost

// Session scripts through the real module: errors name their line and what is wrong, are logged
// and end the script with the usage status; the panel hook and check reports reach the log.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HostError.h"
#include "HostPlatform/toolkit/NUVCheckReports.h"
#include "PanelCommands.h"
#include "ScriptRunner.h"
#include "Session.h"
#include "SessionLog.h"

namespace nuvhost {
namespace {

class ScriptSession {
 public:
  explicit ScriptSession(NUVApplicationHost::Clock clock = NUVApplicationHost::Clock::Virtual) {
    // One folder per process: ctest runs the cases side by side.
    const std::string dir =
        testing::TempDir() + "nuvhost_script_errors_" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/settings");
    dir_ = dir;
    logPath_ = dir + "/log.jsonl";
    log_.Open(logPath_);
    SessionOptions options;
    options.settingsDir = dir + "/settings";
    options.modulesDir = NUVHOST_MODULE_DIR;
    options.clock = clock;
    session_ = std::make_unique<Session>(options, log_);
    session_->Open();
    runner_ = std::make_unique<ScriptRunner>(*session_);
  }
  ~ScriptSession() {
    runner_.reset();
    session_.reset();
    log_.Close();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  ScriptRunner& Runner() { return *runner_; }

  // Runs the lines; answers the message and status of the error they end with, or "".
  std::string Run(const std::vector<std::string>& lines, int* status = nullptr) {
    try {
      int number = 0;
      for (const std::string& line : lines) runner_->RunLine(++number, line);
    } catch (const HostError& error) {
      if (status) *status = error.Status();
      return error.what();
    }
    return "";
  }

  std::string LastLogLine() {
    log_.Close();
    std::ifstream in(logPath_);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    return last;
  }

 private:
  SessionLog log_;
  std::string dir_;
  std::string logPath_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<ScriptRunner> runner_;
};

struct ErrorCase {
  const char* name;
  std::vector<std::string> input;
  const char* expected;
};

const ErrorCase errorData[] = {
    {"UnknownCommand", {"Paly"}, "line 1: unknown command 'Paly'"},
    {"CommandsAreCaseSensitive", {"play"}, "line 1: unknown command 'play'"},
    {"QuotedVariant", {"\"Init path\""}, "line 1: unknown command 'Init path'"},
    {"ArgumentToPlainCall", {"Play now"}, "line 1: usage: Play"},
    {"MissingIndex", {"SetIndex"}, "line 1: usage: SetIndex N"},
    {"IndexNotInteger", {"SetIndex 2.5"}, "line 1: SetIndex: '2.5' is not an integer"},
    {"IndexTooLarge",
     {"SetIndex 99999999999"},
     "line 1: SetIndex: '99999999999' is not an integer"},
    {"LoopModeNotInteger",
     {"OnChangeLoopMode once"},
     "line 1: OnChangeLoopMode: 'once' is not an integer"},
    {"JumpNotNumber", {"OnJumpToTime nan"}, "line 1: OnJumpToTime: 'nan' is not a number"},
    {"InitWithoutKind", {"Init"}, "line 1: usage: Init object|path"},
    {"InitUnknownKind", {"Init window"}, "line 1: usage: Init object|path"},
    {"InitExtraWord", {"Init path now"}, "line 1: usage: Init path"},
    {"ExperienceArgument", {"GetPlayExperience window"}, "line 1: usage: GetPlayExperience [null]"},
    {"EditorWithoutText", {"OnEditorChanged"}, "line 1: usage: OnEditorChanged TEXT"},
    {"EditorTwoWords", {"OnEditorChanged 12 s"}, "line 1: usage: OnEditorChanged TEXT"},
    {"AdvanceWithoutTime", {"advance"}, "line 1: usage: advance MS"},
    {"AdvanceNegative", {"advance -5"}, "line 1: advance: '-5' is not a number of milliseconds"},
    {"WaitOnVirtualClock",
     {"wait 10"},
     "line 1: wait needs the real clock (--clock real; with the virtual clock, use advance)"},
    {"CameraTooFewNumbers",
     {"camera 1 2 3"},
     "line 1: camera: needs 10 numbers (OX OY OZ SX SY SZ UX UY UZ FOCUS), not 3"},
    {"CameraNullSight",
     {"camera 0 -10 0 0 0 0 0 0 1 10"},
     "line 1: camera: the sight direction is null"},
    {"WindowUnknown", {"window open"}, "line 1: usage: window new|none"},
    {"LayoutWithoutWord", {"layout"}, "line 1: usage: layout none"},
    {"ViewerUnknown", {"viewer explode"}, "line 1: usage: viewer destroy|raise-end"},
    {"PlayerUnknown", {"player-ui maybe"}, "line 1: usage: player-ui on|off|fail"},
    {"ApplicationWithoutWord", {"application"}, "line 1: usage: application on|off"},
    {"TimesUnknown", {"times late"}, "line 1: usage: times ok|fail"},
    {"ComponentWithoutWord", {"component"}, "line 1: usage: component new|release"},
    {"SettingsArgument", {"settings now"}, "line 1: usage: settings"},
    {"Panel", {"panel get Angle"}, "line 1: panel commands are not available"},
    {"StrayQuote", {"OnEditor\"Changed\""}, "line 1: quote inside a word"},
    {"ViewerTwiceDestroyed",
     {"viewer destroy", "viewer destroy"},
     "line 2: viewer destroy: the current window has no viewer"},
    {"RaiseEndWithoutViewer",
     {"viewer destroy", "# gone", "viewer raise-end"},
     "line 3: viewer raise-end: the current window has no viewer"},
    {"CameraWithoutWindow",
     {"window none", "camera 0 -10 0 0 1 0 0 0 1 10"},
     "line 2: camera: the current window has no viewer"},
    {"CameraWithoutLayout",
     {"layout none", "camera 0 -10 0 0 1 0 0 0 1 10"},
     "line 2: camera: the current window has no viewer"},
    {"PlayerWithoutWindow",
     {"window none", "player-ui off"},
     "line 2: player-ui: there is no current window"},
    {"CallWithoutComponent",
     {"component release", "", "GetIndex"},
     "line 3: GetIndex: there is no player customisation component (component new)"},
};

class ScriptErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(ScriptErrors, NameTheLineAndAreLogged) {
  ScriptSession session;
  int status = 0;
  EXPECT_EQ(session.Run(GetParam().input, &status), GetParam().expected);
  EXPECT_EQ(status, HostError::kUsage);
  const std::string last = session.LastLogLine();
  EXPECT_NE(last.find("\"error\":\"" + std::string(GetParam().expected) + "\""), std::string::npos)
      << last;
}

INSTANTIATE_TEST_SUITE_P(Lines, ScriptErrors, testing::ValuesIn(errorData),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptErrorsRealClock, AdvanceNeedsTheVirtualClock) {
  ScriptSession session(NUVApplicationHost::Clock::Real);
  EXPECT_EQ(session.Run({"advance 5"}),
            "line 1: advance needs the virtual clock (with --clock real, use wait)");
}

TEST(ScriptErrorsRealClock, WaitLetsRealTimePass) {
  ScriptSession session(NUVApplicationHost::Clock::Real);
  EXPECT_EQ(session.Run({"wait 0"}), "");
}

// Lines that are fine run on: blank lines and comments included.
TEST(ScriptRunner, RunsAStreamLineByLine) {
  ScriptSession session;
  EXPECT_EQ(session.Run({"", "   # comment", "Init object", "GetIndex # index"}), "");
  EXPECT_EQ(session.LastLogLine(), R"({"t":0,"call":"GetIndex","status":"S_OK","index":0})");
}

// Records what the `panel` commands pass on, and refuses "close".
class RecordingPanel : public PanelCommands {
 public:
  std::string Run(std::span<const std::string> words) override {
    calls.emplace_back(words.begin(), words.end());
    return !words.empty() && words[0] == "close" ? "no panel is open" : "";
  }
  std::vector<std::vector<std::string>> calls;
};

TEST(ScriptRunner, PanelCommandsGoToTheirDriver) {
  ScriptSession session;
  RecordingPanel panel;
  session.Runner().SetPanelCommands(&panel);
  EXPECT_EQ(session.Run({"panel set Angle 90", "panel get \"Angle\"", "panel close"}),
            "line 3: panel: no panel is open");
  const std::vector<std::vector<std::string>> expected = {
      {"set", "Angle", "90"}, {"get", "Angle"}, {"close"}};
  EXPECT_EQ(panel.calls, expected);
}

TEST(Session, CheckReportsAreLogged) {
  ScriptSession session;
  NUVCheckReports::Report("CheckFailure__", "Bad Introspectable implementation!",
                          "NUVRbaTurntableWidget", 42, nullptr);
  EXPECT_EQ(session.LastLogLine(),
            R"({"t":0,"check":{"reporter":"CheckFailure__",)"
            R"("expression":"Bad Introspectable implementation!",)"
            R"("source":"NUVRbaTurntableWidget","line":42,"comment":null}})");
}

TEST(Session, CheckReportCommentsAreLogged) {
  ScriptSession session;
  NUVCheckReports::Report("Check_TRUE_Failed__", "x > 0", "Src", 7, "why \"not\"");
  EXPECT_EQ(session.LastLogLine(),
            R"({"t":0,"check":{"reporter":"Check_TRUE_Failed__","expression":"x > 0",)"
            R"("source":"Src","line":7,"comment":"why \"not\""}})");
}

}  // namespace
}  // namespace nuvhost

// Session scripts through the real module: errors name their line and what is wrong, are logged
// and end the script with the usage status; the panel commands and check reports reach the log.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostPlatform/toolkit/NUVCheckReports.h"
#include "ScriptSessionFixture.h"
#include "core/HostError.h"
#include "core/JsonWriter.h"
#include "session/PanelCommands.h"
#include "session/ScriptRunner.h"

namespace nuvhost {
namespace {

// A script that must stop with an error. Run() ends at the first error, so the lines before the
// faulty one have to succeed; they set up the state that the last one needs.
struct ErrorCase {
  const char* name;
  std::vector<std::string> input;
  // The whole message, with the number of the line in front.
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
    // The clock stops at the largest time a log line holds and never wraps back.
    {"AdvancePastTheEnd",
     {"advance 9223372036854775807", "advance 1"},
     "line 2: advance: '1' ms would take the clock past its end at 9223372036854775807 ms "
     "(now 9223372036854775807)"},
    {"AdvanceBeyondTheEndAtOnce",
     {"advance 9223372036854775808"},
     "line 1: advance: '9223372036854775808' ms would take the clock past its end at "
     "9223372036854775807 ms (now 0)"},
    {"AdvanceThatWouldWrapAround",
     {"advance 5", "advance 18446744073709551615"},
     "line 2: advance: '18446744073709551615' ms would take the clock past its end at "
     "9223372036854775807 ms (now 5)"},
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
    {"PanelNotOpen", {"panel get Angle"}, "line 1: no settings panel is open"},
    {"PanelNoVerb",
     {"panel"},
     "line 1: usage: panel set PROPERTY VALUE|get PROPERTY|click EVENT|close"},
    {"PanelUnknownVerb",
     {"panel open"},
     "line 1: usage: panel set PROPERTY VALUE|get PROPERTY|click EVENT|close"},
    {"PanelSetWithoutValue", {"panel set Angle"}, "line 1: usage: panel set PROPERTY VALUE"},
    {"PanelCloseArgument", {"panel close now"}, "line 1: usage: panel close"},
    {"PanelSetNotNumber",
     {"Init object", "Init path", "OnSimulationOptions", "panel set Angle nan"},
     "line 4: panel set: 'nan' is not a number"},
    {"PanelUnboundProperty",
     {"Init object", "Init path", "OnSimulationOptions", "panel set MaxAngle 10"},
     "line 4: panel set MaxAngle: no control is bound to the property 'MaxAngle'"},
    {"PanelRadioTakesZeroOrOne",
     {"Init object", "Init path", "OnSimulationOptions", "panel set Clockwise 2"},
     "line 4: panel set Clockwise: a RadioButton takes 0 or 1, not 2"},
    {"PanelUnknownProperty",
     {"Init object", "Init path", "OnSimulationOptions", "panel get Speed"},
     "line 4: panel get Speed: no property 'Speed' in NUVRbaTurntableWidget"},
    {"PanelUnknownEvent",
     {"Init object", "Init path", "OnSimulationOptions", "panel click Apply"},
     "line 4: panel click Apply: no button raises the event 'Apply'"},
    {"PanelGoneAfterValidate",
     {"Init object", "Init path", "OnSimulationOptions", "panel click ValidateTurnTable",
      "panel click ValidateTurnTable"},
     "line 5: no settings panel is open"},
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

// Each case gets a fresh session, so line numbers begin at 1. The same message has to come out
// twice, as the thrown error and as the last line of the log.
TEST_P(ScriptErrors, NameTheLineAndAreLogged) {
  ScriptSession session;
  int status = 0;
  EXPECT_EQ(session.Run(GetParam().input, &status), GetParam().expected);
  // The status starts as 0 and Run() sets it only when it catches an error, so a script that
  // wrongly succeeds fails here as well.
  EXPECT_EQ(status, HostError::kUsage);
  const std::string last = session.LastLogLine();
  // The expected text is searched as it stands, without JSON escapes. Texts in the table must
  // therefore hold no double quote, backslash or control character; the test of error words below
  // goes through Quote() for those.
  EXPECT_NE(last.find("\"error\":\"" + std::string(GetParam().expected) + "\""), std::string::npos)
      << last;
}

INSTANTIATE_TEST_SUITE_P(Lines, ScriptErrors, testing::ValuesIn(errorData),
                         [](const auto& info) { return std::string(info.param.name); });

// Repeats a whole string, which the std::string constructor cannot do: it repeats a single char,
// and the characters needed here take two or four bytes.
std::string Times(int count, const std::string& text) {
  std::string all;
  for (int i = 0; i < count; ++i) all += text;
  return all;
}

// What an error shows of a word: the word itself, its controls as escapes, and no more than
// 200 of its characters, wherever in the host or the platform the message is made. Standard
// error and the log get the same message.
TEST(ScriptErrorWords, AreShownShortAndPrintable) {
  // The lines that open a settings panel, for the case whose message comes from the platform and
  // needs one.
  const std::string panel[] = {"Init object", "Init path", "OnSimulationOptions"};
  const std::string x200 = std::string(200, 'x');
  // The limit is 200 characters, and "..." appears only when something was cut: 200 x's are shown
  // whole. In ControlsAfterTheCut, 199 x's and \x01 make up the 200, \x02 is dropped, and \x01 is
  // then written out as four characters that no longer count. The Nul case gives its length of 5,
  // since a plain literal would end after "Pl". PanelValue needs no open panel: a value that is no
  // number is refused before the panel is looked for.
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::string expected;
  } cases[] = {
      {"Nul", {std::string("Pl\0ay", 5)}, "line 1: unknown command 'Pl\\x00ay'"},
      {"TerminalControls",
       {"SetIndex \"\x1b[2J\r\t\x7f\""},
       R"(line 1: SetIndex: '\x1b[2J\r\t\x7f' is not an integer)"},
      {"TenMegabyteCommand",
       {std::string(10'000'000, 'x')},  // NOLINT(bugprone-string-constructor): meant large
       "line 1: unknown command '" + x200 + "...'"},
      {"TwoHundredCharactersWhole", {x200}, "line 1: unknown command '" + x200 + "'"},
      // Characters, not bytes, and a cut never inside one: the message stays UTF-8.
      {"TwoByteCharacters",
       {"SetIndex " + Times(300, "\u00e9")},
       "line 1: SetIndex: '" + Times(200, "\u00e9") + "...' is not an integer"},
      {"FourByteCharacters",
       {"OnJumpToTime " + Times(201, "\U0001F600")},
       "line 1: OnJumpToTime: '" + Times(200, "\U0001F600") + "...' is not a number"},
      {"BytesThatAreNoCharacterCountOne",
       {Times(300, "\xff")},
       "line 1: unknown command '" + Times(200, "\xff") + "...'"},
      // The cut counts the word's own characters; escapes are written after.
      {"ControlsAfterTheCut",
       {std::string(199, 'x') + "\x01\x02"},
       "line 1: unknown command '" + std::string(199, 'x') + "\\x01...'"},
      {"AdvanceWord",
       {"advance " + std::string(300, '9')},
       "line 1: advance: '" + std::string(200, '9') + "...' is not a number of milliseconds"},
      {"CameraWord",
       {"camera " + std::string(300, 'c') + " 0 0 0 1 0 0 0 1 10"},
       "line 1: camera: '" + std::string(200, 'c') + "...' is not a number"},
      {"PanelValue",
       {"panel set Angle " + std::string(300, 'v')},
       "line 1: panel set: '" + std::string(200, 'v') + "...' is not a number"},
      // The platform's own message quotes the property as it was given.
      {"PanelProperty",
       {panel[0], panel[1], panel[2], "panel get " + std::string(300, 'p')},
       "line 4: panel get " + std::string(200, 'p') + "...: no property '" + std::string(200, 'p') +
           "...' in NUVRbaTurntableWidget"},
  };
  for (const auto& c : cases) {
    // Declared inside the loop so that it is gone before the next one starts: the sessions of a
    // process share one folder, which the constructor empties and the destructor removes.
    ScriptSession session;
    EXPECT_EQ(session.Run(c.lines), c.expected) << c.name;
    EXPECT_EQ(session.LastLogLine(), R"({"t":0,"error":)" + JsonWriter::Quote(c.expected) + "}")
        << c.name;
  }
}

// The counterpart of the WaitOnVirtualClock case: each clock has its own command for passing time,
// and the error names the other one.
TEST(ScriptErrorsRealClock, AdvanceNeedsTheVirtualClock) {
  ScriptSession session(NUVApplicationHost::Clock::Real);
  EXPECT_EQ(session.Run({"advance 5"}),
            "line 1: advance needs the virtual clock (with --clock real, use wait)");
}

TEST(ScriptErrorsRealClock, WaitLetsRealTimePass) {
  ScriptSession session(NUVApplicationHost::Clock::Real);
  // A wait of 0 checks that the command is accepted with the real clock without making the test
  // slow.
  EXPECT_EQ(session.Run({"wait 0"}), "");
}

// Lines that are fine run on: blank lines and comments included.
TEST(ScriptRunner, RunsAStreamLineByLine) {
  ScriptSession session;
  EXPECT_EQ(session.Run({"", "   # comment", "Init object", "GetIndex # index"}), "");
  // The comment after the command is cut off before the words are counted; otherwise GetIndex
  // would be refused for having arguments. The time is 0 as nothing advanced the clock.
  EXPECT_EQ(session.LastLogLine(), R"({"t":0,"call":"GetIndex","status":"S_OK","index":0})");
}

// Records what the `panel` commands pass on, and refuses "close".
class RecordingPanel : public PanelCommands {
 public:
  // An empty answer means success; any other text is the error, which the runner turns into the
  // script's error with the line number in front.
  std::string Run(std::span<const std::string> words) override {
    // The words are copied into strings of their own, because the span only refers to the caller's
    // memory and the test reads them after the call.
    calls.emplace_back(words.begin(), words.end());
    // The check for an empty span comes first, as words[0] must not be read without a word.
    return !words.empty() && words[0] == "close" ? "no panel is open" : "";
  }
  // One entry for each call, in order, the refused ones included.
  std::vector<std::vector<std::string>> calls;
};

// The driver gets the words after "panel", split and with their quotes removed, so "Angle" in
// quotes arrives as the plain word.
TEST(ScriptRunner, PanelCommandsGoToTheirDriver) {
  ScriptSession session;
  RecordingPanel panel;
  // The runner gets only a pointer, so the object has to live as long as panel commands are run.
  // No settings panel is open in this session, yet "panel set" succeeds, because the answer now
  // comes from this object alone.
  session.Runner().SetPanelCommands(&panel);
  EXPECT_EQ(session.Run({"panel set Angle 90", "panel get \"Angle\"", "panel close"}),
            "line 3: no panel is open");
  const std::vector<std::vector<std::string>> expected = {
      {"set", "Angle", "90"}, {"get", "Angle"}, {"close"}};
  // The refused "close" is in the list too: the call reached the driver, and its answer ended the
  // script.
  EXPECT_EQ(panel.calls, expected);
}

// Report() is not told about any session; having one open is enough for the report to reach its
// log. A null comment becomes a JSON null and not an empty string, so a reader can tell that none
// was given.
TEST(Session, CheckReportsAreLogged) {
  ScriptSession session;
  NUVCheckReports::Report("CheckFailure__", "Bad Introspectable implementation!",
                          "NUVRbaTurntableWidget", 42, nullptr);
  EXPECT_EQ(session.LastLogLine(),
            R"({"t":0,"check":{"reporter":"CheckFailure__",)"
            R"("expression":"Bad Introspectable implementation!",)"
            R"("source":"NUVRbaTurntableWidget","line":42,"comment":null}})");
}

// The comment is passed with plain quotes around the word not and must come out with each of them
// escaped, or the line would no longer be valid JSON.
TEST(Session, CheckReportCommentsAreLogged) {
  ScriptSession session;
  NUVCheckReports::Report("Check_TRUE_Failed__", "x > 0", "Src", 7, "why \"not\"");
  EXPECT_EQ(session.LastLogLine(),
            R"({"t":0,"check":{"reporter":"Check_TRUE_Failed__","expression":"x > 0",)"
            R"("source":"Src","line":7,"comment":"why \"not\""}})");
}

}  // namespace
}  // namespace nuvhost

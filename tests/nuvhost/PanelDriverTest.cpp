// The settings options of a run go through the settings panel as a user would enter them: the
// panel's controls bound them by their limits, the sense turns clockwise unless asked otherwise
// (the settings form keeps an unasked one), and validating restarts the turn with them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptSessionFixture.h"
#include "core/CommandLine.h"
#include "core/HostError.h"
#include "session/PanelDriver.h"

namespace nuvhost {
namespace {

// An empty optional stands for an option that was not given. `ccw` false does not ask for
// clockwise, it leaves the sense unasked; Clockwise() below is what asks for it.
RunSettings Settings(std::optional<float> angle, std::optional<float> duration, bool ccw,
                     std::optional<RunSettings::Mode> mode) {
  RunSettings s;
  s.angle = angle;
  s.duration = duration;
  s.counterClockwise = ccw;
  s.mode = mode;
  return s;
}

constexpr auto kTurntable = RunSettings::Mode::Turntable;
constexpr auto kOrbital = RunSettings::Mode::Orbital;

// Lines of `lines` from `from` on that hold one of the members.
std::vector<std::string> Matching(const std::vector<std::string>& lines, std::size_t from,
                                  std::initializer_list<const char*> members) {
  // The name is searched with its quotes and colon, so "index" finds a member of that name and not
  // the word inside a value. The lines keep their order.
  std::vector<std::string> found;
  for (std::size_t i = from; i < lines.size(); ++i)
    for (const char* member : members)
      if (lines[i].find(std::string("\"") + member + "\":") != std::string::npos) {
        found.push_back(lines[i]);
        // A line that holds several of the members is taken once.
        break;
      }
  return found;
}

// A case starts from known values, applies its settings and states what a newly opened panel must
// show.
struct ApplyCase {
  const char* name;
  RunSettings before;  // applied first: the animator is the process's, whatever ran before
  RunSettings settings;
  // Compared as a piece of the log line, so the order of the properties and the form of the
  // numbers count.
  const char* shown;  // what the next panel opens with
  PanelDriver::UnaskedSense unasked = PanelDriver::UnaskedSense::Clockwise;
};

// Works on its own copy, so it can wrap a Settings() call inside the table.
RunSettings Clockwise(RunSettings s) {
  s.clockwise = true;
  return s;
}

constexpr auto kKept = PanelDriver::UnaskedSense::Kept;

// The limits show in the cases: the angle stays within 1 to 360 and the duration within 1 to 60.
// In DurationAboveItsLimit the panel starts at 200, 20 and counterclockwise; asking for 90 gives
// 60, the angle stays 200, and the sense becomes clockwise because none was asked. A negative
// angle is held at 1 like zero and does not reverse the turn.
const ApplyCase applyData[] = {
    {"AllFour", Settings(200, 20, false, kOrbital), Settings(90, 5, true, kTurntable),
     R"("Angle":90,"Duration":5,"Clockwise":0,"TurntableMode":1)"},
    {"Orbital", Settings(200, 20, false, kTurntable), Settings({}, {}, false, kOrbital),
     R"("Angle":200,"Duration":20,"Clockwise":1,"TurntableMode":0)"},
    {"DurationAboveItsLimit", Settings(200, 20, true, kTurntable), Settings({}, 90, false, {}),
     R"("Angle":200,"Duration":60,"Clockwise":1,"TurntableMode":1)"},
    {"DurationBelowItsLimit", Settings(200, 20, false, kOrbital), Settings({}, 0.25f, false, {}),
     R"("Angle":200,"Duration":1,"Clockwise":1,"TurntableMode":0)"},
    {"AngleAboveItsLimit", Settings(200, 20, false, kOrbital), Settings(720, {}, false, {}),
     R"("Angle":360,"Duration":20,"Clockwise":1,"TurntableMode":0)"},
    {"ZeroAngle", Settings(200, 20, false, kOrbital), Settings(0, {}, false, {}),
     R"("Angle":1,"Duration":20,"Clockwise":1,"TurntableMode":0)"},
    {"NegativeAngleIsNoSense", Settings(200, 20, false, kOrbital), Settings(-90, {}, false, {}),
     R"("Angle":1,"Duration":20,"Clockwise":1,"TurntableMode":0)"},
    {"Fractions", Settings(200, 20, false, kOrbital), Settings(12.5f, 2.75f, false, {}),
     R"("Angle":12.5,"Duration":2.75,"Clockwise":1,"TurntableMode":0)"},
    {"OnlyCounterClockwise", Settings(200, 20, false, kTurntable), Settings({}, {}, true, {}),
     R"("Angle":200,"Duration":20,"Clockwise":0,"TurntableMode":1)"},
    {"ClockwiseUnlessAsked", Settings(200, 20, true, kTurntable), Settings(100, {}, false, {}),
     R"("Angle":100,"Duration":20,"Clockwise":1,"TurntableMode":1)"},
    // The settings form: a sense left unanswered stays as it was, one answered is entered.
    {"FormKeepsAnUnansweredSense", Settings(200, 20, true, kTurntable),
     Settings(100, {}, false, {}), R"("Angle":100,"Duration":20,"Clockwise":0,"TurntableMode":1)",
     kKept},
    {"FormOnlyClockwise", Settings(200, 20, true, kTurntable),
     Clockwise(Settings({}, {}, false, {})),
     R"("Angle":200,"Duration":20,"Clockwise":1,"TurntableMode":1)", kKept},
    {"FormCounterClockwise", Settings(200, 20, false, kOrbital), Settings(45, {}, true, {}),
     R"("Angle":45,"Duration":20,"Clockwise":0,"TurntableMode":0)", kKept},
};

// gtest finds this by argument lookup and shows the case's name in its messages; without it, it
// would print the struct's raw bytes.
void PrintTo(const ApplyCase& c, std::ostream* out) {
  *out << c.name;
}

class ApplySettings : public testing::TestWithParam<ApplyCase> {};

// Applies both settings in turn, then opens the panel once more and reads the values from its log
// line. What is checked is therefore what the animator kept, not just what was typed into the
// controls.
TEST_P(ApplySettings, EntersTheValuesAsThePanelsControlsWouldAndValidates) {
  ScriptSession session;
  ASSERT_EQ(session.Run({"Init object", "Init path"}), "");
  // No sense argument is passed here, so a `before` without counterclockwise starts out clockwise,
  // also in the cases that keep an unasked sense.
  PanelDriver::ApplySettings(session.Get(), GetParam().before);
  const std::size_t mark = session.LogLines().size();
  PanelDriver::ApplySettings(session.Get(), GetParam().settings, GetParam().unasked);
  // Validating closes the panel, so none may be left open after the settings are applied.
  EXPECT_EQ(PanelDriver::OpenPanel(), nullptr);

  ASSERT_EQ(session.Run({"OnSimulationOptions"}), "");
  const std::vector<std::string> opened = Matching(session.LogLines(), mark, {"panel"});
  ASSERT_FALSE(opened.empty());
  // Applying the settings logged an opened panel after the mark too, with the old values. The last
  // line is the one from the panel opened just above.
  EXPECT_NE(opened.back().find(GetParam().shown), std::string::npos) << opened.back();
}

INSTANTIATE_TEST_SUITE_P(Options, ApplySettings, testing::ValuesIn(applyData),
                         [](const auto& info) { return std::string(info.param.name); });

// The first call sets a known start, 360 degrees in 10 s, and the second changes only angle and
// duration. The sense is already clockwise, so no change of it is logged.
TEST(ApplySettingsLog, ShowsThePanelItsChangesAndTheRestartAtTheNewRate) {
  ScriptSession session;
  ASSERT_EQ(session.Run({"Init object", "Init path"}), "");
  PanelDriver::ApplySettings(session.Get(), Settings(360, 10, false, kOrbital));
  const std::size_t mark = session.LogLines().size();
  PanelDriver::ApplySettings(session.Get(), Settings(90, 5, false, {}));
  // The opened line still shows 360 and 10, as the panel opens before the new values are entered.
  // Every line has time 0 because the virtual clock moves only on advance.
  const std::vector<std::string> expected = {
      // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, in two pieces
      R"({"t":0,"panel":{"event":"opened","title":"Turntable settings","name":"TurntablePanel",)"
      R"("Angle":360,"Duration":10,"Clockwise":1,"TurntableMode":0}})",
      R"({"t":0,"changed":"Angle"})",
      R"({"t":0,"changed":"Duration"})",
      R"({"t":0,"index":0})",  // back to the beginning ...
      R"({"t":0,"state":2})",
      R"({"t":0,"state":3})",  // ... and forward again
      R"({"t":0,"panel":{"event":"closed","reason":"content-destroyed"}})",
  };
  EXPECT_EQ(Matching(session.LogLines(), mark, {"panel", "changed", "state", "index"}), expected);
  // 68 ms of a 5 s turn is 1.36 %: index 1 (at 10 s it would still be 0).
  ASSERT_EQ(session.Run({"advance 68"}), "");
  // LastLogLine() closes the log before reading it, so it belongs after the last step whose lines
  // matter.
  EXPECT_EQ(session.LastLogLine(), R"({"t":68,"index":1})");
}

// The loop mode is no setting of the panel.
TEST(ApplySettingsLog, NothingWithoutPanelSettings) {
  ScriptSession session;
  ASSERT_EQ(session.Run({"Init object", "Init path"}), "");
  const std::size_t mark = session.LogLines().size();
  RunSettings loopOnly;
  loopOnly.loopMode = 2;
  PanelDriver::ApplySettings(session.Get(), loopOnly);
  PanelDriver::ApplySettings(session.Get(), RunSettings());
  // An equal count means that not even a panel was opened, as opening one is logged.
  EXPECT_EQ(session.LogLines().size(), mark);
}

// With the component released there is no panel to go through. The message then names the option
// as the user typed it, and not a panel property.
TEST(ApplySettingsErrors, NameTheOptionWithoutAComponent) {
  ScriptSession session;
  ASSERT_EQ(session.Run({"component release"}), "");
  try {
    PanelDriver::ApplySettings(session.Get(), Settings({}, 5, false, {}));
    // Reached only if ApplySettings() returns without throwing.
    FAIL() << "no error";
  } catch (const HostError& error) {
    // This is a failed run and not a wrong command line, so the status differs from the usage
    // status that script errors carry.
    EXPECT_EQ(error.Status(), HostError::kFailure);
    EXPECT_STREQ(error.what(), "--duration: there is no player customisation component");
  }
}

}  // namespace
}  // namespace nuvhost

// The small parts of play and record: the status line's text, the settings form's answers, the
// loop's waits and the progress bar's line.

#include <gtest/gtest.h>

#include "player/PlayerLoop.h"
#include "player/StatusLine.h"
#include "record/ProgressBar.h"
#include "record/RunEnd.h"
#include "terminal/SettingsForm.h"

namespace nuvhost {
namespace {

// Feeds prepared input to single pieces of the player and compares the result with what the case
// expects, without opening a player or a terminal. Tables of cases run through parameterised
// tests, one test per row, named by the row's first field. The settings form gets a lambda in
// place of a keyboard, and the end of a recording is found by replaying a list of reports, so
// order matters in both. The progress bar draws into a temporary file, whose length shows how much
// was written.
struct StatusCase {
  const char* name;
  int state, index;
  float duration;
  int loop;
  const char* text;
};
// GoogleTest finds this by argument lookup when it prints a parameter; without it a failing case
// would be shown as raw bytes.
void PrintTo(const StatusCase& c, std::ostream* os) {
  *os << c.name;
}
// The index is a percentage of the duration: 25 of 10 s gives 2.50, and 37 of 7.5 s is 2.775,
// expected as 2.77. States 1 to 3 and loop modes 1 to 3 have words; a value outside them, such as
// state 9 or loop 7, is shown as its number.
const StatusCase statusData[] = {
    {"Start", 2, 0, 10.f, 1, "state paused  index 0  time 0.00/10.00 s  loop once"},
    {"Forward", 3, 25, 10.f, 1, "state playing forward  index 25  time 2.50/10.00 s  loop once"},
    {"Backward", 1, 37, 7.5f, 3, "state playing backward  index 37  time 2.77/7.50 s  loop bounce"},
    {"End", 2, 100, 60.f, 2, "state paused  index 100  time 60.00/60.00 s  loop loop"},
    {"UnknownValues", 9, 5, 1.f, 7, "state 9  index 5  time 0.05/1.00 s  loop 7"},
};

class StatusText : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusText, ShowsStateIndexTimeAndLoop) {
  StatusLine status;
  status.SetState(GetParam().state);
  status.SetIndex(GetParam().index);
  status.SetDuration(GetParam().duration);
  status.SetLoopMode(GetParam().loop);
  EXPECT_EQ(status.Text(), GetParam().text);
}

// GoogleTest needs names that are unique and made of letters, digits or underscores, so a new
// row's name must keep to that.
INSTANTIATE_TEST_SUITE_P(Player, StatusText, testing::ValuesIn(statusData),
                         [](const auto& info) { return std::string(info.param.name); });

struct AnswerCase {
  const char* name;
  SettingsForm::Field field;
  const char* answer;
  // Empty when the answer is accepted, otherwise the whole message.
  const char* problem;
};
void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.name;
}
// White space around an answer is dropped, including the carriage return in "ccw\r", and a blank
// answer is accepted. A duration must be above 0, so "0" is refused although it is a number.
const AnswerCase answerData[] = {
    {"Angle", SettingsForm::Field::Angle, " 90 ", ""},
    {"AngleNotANumber", SettingsForm::Field::Angle, "ninety",
     "'ninety' is not a number of degrees"},
    {"Duration", SettingsForm::Field::Duration, "2.5", ""},
    {"DurationZero", SettingsForm::Field::Duration, "0", "'0' is not a number of seconds above 0"},
    {"Clockwise", SettingsForm::Field::Sense, "cw", ""},
    {"CounterClockwise", SettingsForm::Field::Sense, "ccw\r", ""},
    {"NoSense", SettingsForm::Field::Sense, "left", "'left' is not cw or ccw"},
    {"Orbital", SettingsForm::Field::Mode, "orbital", ""},
    {"NoMode", SettingsForm::Field::Mode, "spin", "'spin' is not turntable or orbital"},
    {"EmptyKeeps", SettingsForm::Field::Angle, "  ", ""},
};

class FormAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(FormAnswer, IsTakenOrSaysWhyNot) {
  RunSettings settings;
  // Only the message is compared here; that accepted values reach the settings is checked through
  // Fill below.
  EXPECT_EQ(SettingsForm::Take(GetParam().field, GetParam().answer, settings), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(Settings, FormAnswer, testing::ValuesIn(answerData),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsForm, AsksEachSettingAndAgainAfterAWrongAnswer) {
  // Five answers for four questions, because "x" is refused and the duration is asked again. A
  // sixth question would make at() throw.
  std::vector<std::string> answers = {"", "x", "3", "ccw", "turntable"};
  std::vector<std::string> prompts;
  std::size_t next = 0;
  const auto settings = SettingsForm::Fill([&](const std::string& prompt) {
    prompts.push_back(prompt);
    // An empty string is still an answer; an optional without a value would mean the end of the
    // input.
    return std::optional<std::string>(answers.at(next++));
  });
  ASSERT_TRUE(settings);
  EXPECT_FALSE(settings->angle) << "an empty answer keeps the angle";
  EXPECT_EQ(settings->duration, 3.f);
  EXPECT_TRUE(settings->counterClockwise);
  EXPECT_EQ(settings->mode, RunSettings::Mode::Turntable);
  // The refusal is part of the repeated prompt, put in front of the question, not a prompt of its
  // own.
  EXPECT_EQ(prompts, (std::vector<std::string>{
                         "angle in degrees: ", "duration in seconds: ",
                         "'x' is not a number of seconds above 0; duration in seconds: ",
                         "sense, cw or ccw: ", "mode, turntable or orbital: "}));
}

TEST(SettingsForm, QuestionsShowTheCurrentValues) {
  SettingsForm::Shown shown;
  shown.angle = 90.f;
  shown.duration = 2.5f;
  shown.clockwise = false;
  shown.turntable = true;
  std::vector<std::string> prompts;
  SettingsForm::Fill(
      [&](const std::string& prompt) {
        prompts.push_back(prompt);
        // The prompt is already stored, so size 1 means the first question: it gets a wrong
        // answer, and the later ones an empty one.
        return std::optional<std::string>(prompts.size() == 1 ? "x" : "");
      },
      shown);
  EXPECT_EQ(prompts,
            (std::vector<std::string>{"angle in degrees [90]: ",
                                      "'x' is not a number of degrees; angle in degrees [90]: ",
                                      "duration in seconds [2.5]: ", "sense, cw or ccw [ccw]: ",
                                      "mode, turntable or orbital [turntable]: "}));
}

TEST(SettingsForm, QuitOrEndOfInputCancels) {
  // The first answer, 45, is accepted and the second cancels. The form must then return nothing,
  // dropping the 45, and must not ask a third time.
  for (const std::optional<std::string>& last :
       {std::optional<std::string>("q"), std::optional<std::string>()}) {
    int asked = 0;
    const auto settings = SettingsForm::Fill(
        [&](const std::string&) { return ++asked == 1 ? std::optional<std::string>("45") : last; });
    EXPECT_FALSE(settings);
    EXPECT_EQ(asked, 2);
  }
}

struct WaitCase {
  const char* name;
  // Times on one clock in milliseconds; kNoDeadline stands for no deadline.
  std::uint64_t now, due, deadline;
  int timeout;
};
void PrintTo(const WaitCase& c, std::ostream* os) {
  *os << c.name;
}
// The wait is the earlier of due and deadline, less now: 134 - 100 is 34, and a deadline of 110
// makes it 10. With now at 200 the unsigned difference would wrap round, so a time already past
// must give 0. Longer waits are capped at 1000.
const WaitCase waitData[] = {
    {"UntilTheNextTick", 100, 134, PlayerLoop::kNoDeadline, 34},
    {"DeadlineFirst", 100, 134, 110, 10},
    {"AlreadyDue", 200, 134, PlayerLoop::kNoDeadline, 0},
    {"NothingDueWaitsASecond", 0, UINT64_MAX, PlayerLoop::kNoDeadline, 1000},
    {"FarDeadline", 0, UINT64_MAX, 5000, 1000},
};

class LoopWait : public testing::TestWithParam<WaitCase> {};

TEST_P(LoopWait, WaitsUntilTheEarlierOfTheNextTimeOutAndTheDeadline) {
  EXPECT_EQ(PlayerLoop::TimeoutMs(GetParam().now, GetParam().due, GetParam().deadline),
            GetParam().timeout);
}

INSTANTIATE_TEST_SUITE_P(Player, LoopWait, testing::ValuesIn(waitData),
                         [](const auto& info) { return std::string(info.param.name); });

// Reports as the turntable gives them: 's' a state, 'i' an index.
struct EndCase {
  const char* name;
  int loopMode;
  std::vector<std::pair<char, int>> reports;
  int doneAfter;  // how many reports until the recording is complete; -1: not complete
  int turns;      // calls for the next run
};
void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name;
}
// In mode 1 the end is the pause after playing, not index 100 itself. In mode 2 it is the index
// falling back to 0 after 100, the fifth report. In mode 3 the way back reaches 0 at the seventh
// report, but the run is complete only when state 3 returns at the eighth, after one call to turn
// round.
const EndCase endData[] = {
    {"OnceStopsAtTheEnd", 1, {{'s', 2}, {'i', 0}, {'s', 3}, {'i', 50}, {'i', 100}, {'s', 2}}, 6, 0},
    {"PausedBeforePlayingIsNoEnd", 1, {{'s', 2}, {'i', 0}}, -1, 0},
    {"LoopEndsWhenTheNextRunBegins",
     2,
     {{'s', 2}, {'i', 0}, {'s', 3}, {'i', 100}, {'i', 0}, {'s', 3}},
     5,
     0},
    {"LoopIndexZeroAtTheStartIsNoEnd", 2, {{'s', 2}, {'i', 0}, {'s', 3}, {'i', 3}}, -1, 0},
    {"BounceTurnsThenEndsForwardAgain",
     3,
     {{'s', 2}, {'i', 0}, {'s', 3}, {'i', 100}, {'s', 1}, {'i', 50}, {'i', 0}, {'s', 3}},
     8,
     1},
    {"StoppedBounceEndsToo", 3, {{'s', 3}, {'i', 40}, {'s', 2}}, 3, 0},
};

class RecordingEnd : public testing::TestWithParam<EndCase> {};

TEST_P(RecordingEnd, CompleteAfterTheRunsOfItsLoopMode) {
  int turns = 0;
  RunEnd end(GetParam().loopMode, [&turns] { ++turns; });
  int done = -1;
  int count = 0;
  for (const auto& [kind, value] : GetParam().reports) {
    end.Report(kind == 's' ? PlayerReports::Kind::State : PlayerReports::Kind::Index, value);
    ++count;
    // Keeps the first report at which the end was seen; reports go on after it, as in the loop
    // case, and must not move it.
    if (end.Done() && done < 0) done = count;
  }
  EXPECT_EQ(done, GetParam().doneAfter);
  EXPECT_EQ(turns, GetParam().turns);
}

INSTANTIATE_TEST_SUITE_P(Record, RecordingEnd, testing::ValuesIn(endData),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProgressBar, LineShowsTheShareDone) {
  // The bar has 30 cells, so 0.5 fills 15. A share above 1 is held at 100%, and an empty note adds
  // no spaces after the percentage.
  EXPECT_EQ(ProgressBar::Line("recording", 0., ""),
            "recording [                              ] 0%");
  EXPECT_EQ(ProgressBar::Line("recording", 0.5, "147 frames"),
            "recording [###############               ] 50%  147 frames");
  EXPECT_EQ(ProgressBar::Line("recording", 1.7, ""),
            "recording [##############################] 100%");
}

TEST(ProgressBar, DrawsNothingWhenDisabled) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  {
    // The inner block ends the bar before the file is measured, so anything written on its
    // destruction counts too.
    ProgressBar bar(out, false, "recording");
    bar.Update(0.5, "");
  }
  EXPECT_EQ(std::ftell(out), 0);
  {
    ProgressBar bar(out, true, "recording");
    bar.Update(0.5, "");
    bar.Update(0.501, "");  // the same percentage: not drawn again
  }
  // The disabled bar left the file empty, so this is the enabled bar's output alone: one line and
  // five bytes around it. Drawing 0.501 as well would add a second line.
  EXPECT_EQ(std::ftell(out),
            static_cast<long>(1 + ProgressBar::Line("recording", 0.5, "").size() + 3 + 1));
  std::fclose(out);
}

}  // namespace
}  // namespace nuvhost

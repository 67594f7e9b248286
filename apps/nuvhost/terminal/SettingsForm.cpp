/*
 * Asks for a turntable's four settings one after another and gathers the answers in a RunSettings.
 * Fill drives it: Prompt words each question, the caller's Ask fetches a line, and Take either
 * stores the answer or returns the reason that goes in front of the repeated question. The result
 * leaves Fill only when the last question is settled, so a cancelled form hands over nothing half
 * filled.
 */
#include "terminal/SettingsForm.h"

#include <charconv>

#include "core/NumberWords.h"

namespace nuvhost {

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// "'ANSWER' is not WHAT", appended piece by piece.
std::string Refused(std::string_view answer, std::string_view what) {
  std::string text(1, '\'');
  text += answer;
  text += "' is not ";
  text += what;
  return text;
}

// The shortest text that reads back as the same float, so a prompt shows 90 where std::to_string
// would give 90.000000.
std::string Number(float value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::to_string(value);
}

}  // namespace

std::string SettingsForm::Prompt(Field field, const std::optional<Shown>& shown) {
  // Without shown values the question ends in a bare colon and the value passed in is ignored.
  const auto current = [&](const std::string& value) {
    return shown ? " [" + value + "]: " : std::string(": ");
  };
  switch (field) {
    case Field::Angle:
      return "angle in degrees" + current(shown ? Number(shown->angle) : "");
    case Field::Duration:
      return "duration in seconds" + current(shown ? Number(shown->duration) : "");
    case Field::Sense:
      return "sense, cw or ccw" + current(shown && !shown->clockwise ? "ccw" : "cw");
    case Field::Mode:
      return "mode, turntable or orbital" +
             current(shown && shown->turntable ? "turntable" : "orbital");
  }
  return {};
}

std::string SettingsForm::Take(Field field, std::string_view answer, RunSettings& settings) {
  answer = Trimmed(answer);
  // The member is left untouched, so it still tells the caller that this setting was not answered.
  if (answer.empty()) return {};
  switch (field) {
    case Field::Angle: {
      const auto angle = NumberWords::ParseFloat(answer);
      if (!angle) return Refused(answer, "a number of degrees");
      settings.angle = *angle;
      return {};
    }
    case Field::Duration: {
      const auto seconds = NumberWords::ParseFloat(answer);
      // Written as a negated comparison so that NaN is refused along with 0 and negative numbers.
      if (!seconds || !(*seconds > 0.f)) return Refused(answer, "a number of seconds above 0");
      settings.duration = *seconds;
      return {};
    }
    case Field::Sense:
      if (answer == "cw") {
        // Both flags are written each time, so they cannot end up set together.
        settings.clockwise = true;
        settings.counterClockwise = false;
        return {};
      }
      if (answer == "ccw") {
        settings.counterClockwise = true;
        settings.clockwise = false;
        return {};
      }
      return Refused(answer, "cw or ccw");
    case Field::Mode:
      if (answer == "turntable") {
        settings.mode = RunSettings::Mode::Turntable;
        return {};
      }
      if (answer == "orbital") {
        settings.mode = RunSettings::Mode::Orbital;
        return {};
      }
      return Refused(answer, "turntable or orbital");
  }
  return {};
}

std::optional<RunSettings> SettingsForm::Fill(const Ask& ask, const std::optional<Shown>& shown) {
  RunSettings settings;
  for (const Field field : {Field::Angle, Field::Duration, Field::Sense, Field::Mode}) {
    std::string prompt = Prompt(field, shown);
    for (;;) {
      const std::optional<std::string> answer = ask(prompt);
      // Checked before Take, so q cancels at every question instead of being refused as a wrong
      // answer.
      if (!answer || Trimmed(*answer) == "q") return std::nullopt;
      const std::string problem = Take(field, *answer, settings);
      if (problem.empty()) break;
      // Answering x for the sense gives "'x' is not cw or ccw; sense, cw or ccw [cw]: " when cw is
      // shown.
      prompt = problem + "; " + Prompt(field, shown);
    }
  }
  return settings;
}

}  // namespace nuvhost

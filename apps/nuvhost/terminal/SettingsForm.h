#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/CommandLine.h"

namespace nuvhost {

// The settings panel of a player in a terminal, as a text form: one question per setting
// (angle, duration, sense, mode). An empty answer keeps what the panel shows; a wrong one is
// asked again with the reason; "q" (or the end of input) cancels the form.
class SettingsForm {
 public:
  enum class Field { Angle, Duration, Sense, Mode };
  // Shows `prompt` and answers the line typed (without its newline), or nothing at the end of
  // input.
  using Ask = std::function<std::optional<std::string>(const std::string& prompt)>;

  // What the panel shows now, given in each question: "angle in degrees [90]: ".
  struct Shown {
    float angle = 360.f;
    float duration = 10.f;
    bool clockwise = true;
    bool turntable = false;
  };

  // The settings answered, or nothing when cancelled.
  static std::optional<RunSettings> Fill(const Ask& ask,
                                         const std::optional<Shown>& shown = std::nullopt);

  static std::string Prompt(Field field, const std::optional<Shown>& shown = std::nullopt);
  // Takes one answer into `settings`; answers why it cannot, or an empty text.
  static std::string Take(Field field, std::string_view answer, RunSettings& settings);
};

}  // namespace nuvhost

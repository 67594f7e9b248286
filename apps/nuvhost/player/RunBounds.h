#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/CommandLine.h"

namespace nuvhost {

// What a recording takes of the turn's angle and duration: the settings panel's limits, 1 to
// 360 degrees and 1 to 60 s, whether the value was given on the command line (the panel bounds
// it itself) or stored (the turntable plays it as it is: a stored duration of 1e8 s would
// record until stopped). A value beyond them is taken as the nearer limit, and said.
class RunBounds {
 public:
  static constexpr float kLeastAngle = 1.f;
  static constexpr float kMostAngle = 360.f;
  static constexpr float kLeastSeconds = 1.f;
  static constexpr float kMostSeconds = 60.f;

  // The stored values as the settings file has them; none for a key it lacks.
  struct Stored {
    std::string file;  // the settings file, for the notes
    std::optional<float> angle;
    std::optional<float> duration;
    bool kept = true;  // the stored values stay whatever the run plays (no --save-settings)
  };
  struct Bounded {
    // For the stored values beyond the limits, what the panel is to be given for this run.
    std::optional<float> angle;
    std::optional<float> duration;
    // One line each for people: the value, its limits and what the recording takes.
    std::vector<std::string> notes;
  };

  static Bounded Of(const RunSettings& given, const Stored& stored);
};

}  // namespace nuvhost

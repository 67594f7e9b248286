/*
 * Fits the angle and duration of a turn to fixed limits before a run starts, and words a note for
 * each value the limits change. Angle and duration are handled apart, and a stored value is looked
 * at only when the command line gives none. PlayerRun::Open passes the notes on, and lays a
 * returned value over the run's settings.
 */
#include "player/RunBounds.h"

#include <charconv>
#include <cmath>

#include "HostPlatform/numbers/NUVNumberChars.h"

namespace nuvhost {

namespace {

std::string Shortest(float value) {
  char text[32];
  // ToChars reports where the text ends, so the string is built from that range and needs no
  // terminator.
  const auto [end, error] = NUVNumberChars::ToChars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::to_string(value);
}

}  // namespace

RunBounds::Bounded RunBounds::Of(const RunSettings& given, const Stored& stored) {
  Bounded bounded;
  // fmax passes over a NaN, so a NaN comes out as the lower limit; an infinity comes out as the
  // limit on its side.
  const auto limit = [](float value, float least, float most) {
    return std::fmin(std::fmax(value, least), most);
  };
  const std::string kept =
      stored.kept ? " (the stored value stays)" : " (--save-settings stores it)";

  // The turntable takes the magnitude for the angle and its sign for the sense; a value that
  // is not finite it replaces with its default, as it does a duration not above 0.
  if (given.angle) {
    const float angle = limit(*given.angle, kLeastAngle, kMostAngle);
    if (angle != *given.angle)
      bounded.notes.push_back("--angle " + Shortest(*given.angle) + ": a turn is " +
                              Shortest(kLeastAngle) + " to " + Shortest(kMostAngle) +
                              " degrees; this recording turns " + Shortest(angle));
  } else if (stored.angle && std::isfinite(*stored.angle)) {
    // The limits apply to the size of the turn: a stored -90 is compared as 90.
    const float magnitude = std::fabs(*stored.angle);
    const float angle = limit(magnitude, kLeastAngle, kMostAngle);
    if (angle != magnitude) {
      bounded.angle = angle;
      bounded.notes.push_back(stored.file + ": TurntableAngleValue " + Shortest(*stored.angle) +
                              " is beyond the " + Shortest(kLeastAngle) + " to " +
                              Shortest(kMostAngle) + " degrees of a turn; this recording turns " +
                              Shortest(angle) + kept);
    }
  }
  if (given.duration) {
    const float seconds = limit(*given.duration, kLeastSeconds, kMostSeconds);
    if (seconds != *given.duration)
      bounded.notes.push_back("--duration " + Shortest(*given.duration) + ": a turn takes " +
                              Shortest(kLeastSeconds) + " to " + Shortest(kMostSeconds) +
                              " s; this recording takes " + Shortest(seconds) + " s");
  } else if (stored.duration && std::isfinite(*stored.duration) && *stored.duration > 0.f) {
    const float seconds = limit(*stored.duration, kLeastSeconds, kMostSeconds);
    // A value within the limits comes back unchanged, so exact comparison is enough here.
    if (seconds != *stored.duration) {
      bounded.duration = seconds;
      bounded.notes.push_back(
          stored.file + ": TurntableDurationValue " + Shortest(*stored.duration) +
          " is beyond the " + Shortest(kLeastSeconds) + " to " + Shortest(kMostSeconds) +
          " s of a turn; this recording takes " + Shortest(seconds) + " s" + kept);
    }
  }
  return bounded;
}

}  // namespace nuvhost

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nuvhost {

// Turns the bytes a terminal sends for the keyboard into keys: characters as they come, and the
// escape sequences of the arrow, Home and End keys in the forms terminals use (CSI and SS3, with
// or without modifiers). A sequence split between two reads is completed by the next one;
// sequences of other keys are dropped whole.
class KeyDecoder {
 public:
  enum class Key { Char, Left, Right, Up, Down, Home, End, Escape };
  struct Event {
    Key key;
    char ch = 0;  // for Key::Char
    bool operator==(const Event&) const = default;
  };

  // The keys completed by `bytes`.
  std::vector<Event> Feed(std::string_view bytes);
  // Whether a sequence has begun and not ended.
  bool Pending() const { return !pending_.empty(); }
  // A lone escape with nothing after it (after a pause) is the Escape key.
  std::vector<Event> Flush();

 private:
  // Answers true and fills `event` (or leaves it empty for an unknown key) once pending_ holds
  // a whole sequence.
  bool Complete(std::vector<Event>& events);

  std::string pending_;
};

}  // namespace nuvhost

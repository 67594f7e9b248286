#include "terminal/KeyDecoder.h"

#include <optional>

namespace nuvhost {

namespace {

const char kEscape = '\x1b';

// The keys the final letter of an SS3 or CSI sequence names alike, whatever its parameters.
std::optional<KeyDecoder::Key> LetterKey(char last) {
  switch (last) {
    case 'A':
      return KeyDecoder::Key::Up;
    case 'B':
      return KeyDecoder::Key::Down;
    case 'C':
      return KeyDecoder::Key::Right;
    case 'D':
      return KeyDecoder::Key::Left;
    case 'H':
      return KeyDecoder::Key::Home;
    case 'F':
      return KeyDecoder::Key::End;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::vector<KeyDecoder::Event> KeyDecoder::Feed(std::string_view bytes) {
  std::vector<Event> events;
  for (const char c : bytes) {
    if (pending_.empty()) {
      if (c == kEscape)
        pending_.push_back(c);
      else
        events.push_back({Key::Char, c});
      continue;
    }
    // An escape inside a sequence starts a new one: the old one was cut off.
    if (c == kEscape && pending_.size() > 1) {
      pending_.assign(1, c);
      continue;
    }
    pending_.push_back(c);
    if (Complete(events)) pending_.clear();
  }
  return events;
}

std::vector<KeyDecoder::Event> KeyDecoder::Flush() {
  std::vector<Event> events;
  if (pending_ == std::string(1, kEscape)) events.push_back({Key::Escape});
  pending_.clear();
  return events;
}

bool KeyDecoder::Complete(std::vector<Event>& events) {
  // pending_ is ESC followed by at least one byte.
  const char introducer = pending_[1];
  if (pending_.size() == 2) {
    if (introducer == '[' || introducer == 'O') return false;
    if (introducer == kEscape) {
      // Escape pressed twice.
      events.push_back({Key::Escape});
      pending_.resize(1);
      return false;
    }
    // Alt with a key: the key alone.
    events.push_back({Key::Char, introducer});
    return true;
  }
  const char last = pending_.back();
  if (introducer == 'O') {
    if (const std::optional<Key> key = LetterKey(last)) events.push_back({*key});
    return true;
  }
  // CSI: parameter and intermediate bytes (0x20 to 0x3F) until a final byte (0x40 to 0x7E).
  if (last >= 0x20 && last <= 0x3F) return pending_.size() >= 32;  // runaway: drop it
  const std::string params = pending_.substr(2, pending_.size() - 3);
  const std::string first = params.substr(0, params.find(';'));
  if (const std::optional<Key> key = LetterKey(last)) {
    events.push_back({*key});
  } else if (last == '~') {
    if (first == "1" || first == "7") events.push_back({Key::Home});
    if (first == "4" || first == "8") events.push_back({Key::End});
  }
  return true;
}

}  // namespace nuvhost

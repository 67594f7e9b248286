#include "core/ErrorWords.h"

#include <algorithm>
#include <cstdio>

#include "core/JsonWriter.h"

namespace nuvhost {

std::string ErrorWords::Cut(std::string_view word) {
  std::size_t end = 0;
  for (std::size_t characters = 0; end < word.size(); ++characters) {
    if (characters == kMaxCharacters) return std::string(word.substr(0, end)) + "...";
    // A byte that starts no valid sequence has length 0, so the max counts it as one character and
    // keeps the loop moving.
    end += std::max<std::size_t>(1, JsonWriter::Utf8SequenceLength(word.substr(end)));
  }
  return std::string(word);
}

std::string ErrorWords::Printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  const auto escape = [&shown](std::string_view bytes) {
    for (const char c : bytes) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
      shown += escaped;
    }
  };
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      // C1 controls, as UTF-8 (U+0080..U+009F) or as the single bytes an 8-bit terminal reads
      // as such; other bytes that start no character are left for the terminal to show.
      const std::size_t length = JsonWriter::Utf8SequenceLength(text.substr(i));
      const std::size_t taken = std::max<std::size_t>(1, length);
      const bool control = length == 2
                               ? byte == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0
                               : length == 0 && byte < 0xa0;
      if (control)
        escape(text.substr(i, taken));
      else
        shown.append(text.substr(i, taken));
      i += taken;
      continue;
    }
    if (byte >= 0x20 && byte != 0x7f)
      shown += c;
    else if (c == '\t')
      shown += "\\t";
    else if (c == '\r')
      shown += "\\r";
    else
      escape(text.substr(i, 1));
    ++i;
  }
  return shown;
}

std::string ErrorWords::Quoted(std::string_view word) {
  return "'" + Cut(word) + "'";
}

std::string ErrorWords::CutWithin(std::string_view message, std::string_view word) {
  const std::string cut = Cut(word);
  // An empty word also returns here, which matters because find would match it without moving
  // `from` on, and the loop below would never end.
  if (cut == word) return std::string(message);
  std::string text;
  std::size_t from = 0;
  for (std::size_t at; (at = message.find(word, from)) != std::string_view::npos;
       from = at + word.size())
    text.append(message.substr(from, at - from)).append(cut);
  return text.append(message.substr(from));
}

}  // namespace nuvhost

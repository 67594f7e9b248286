/*
 * Trims and escapes words for error messages, with Cut setting the length rule that Quoted and
 * CutWithin reuse; Printable works apart from them, and none of them calls it.
 */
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
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      shown += c;
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      shown += escape;
    }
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

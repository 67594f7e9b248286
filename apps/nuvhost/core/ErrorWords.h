#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace nuvhost {

// What an error shows of a script's own words. A word may be any length and hold any byte but a
// line end; the message must stay one short line of text, harmless to a terminal, and stay
// valid UTF-8 wherever a word was cut.
class ErrorWords {
 public:
  // Longest word shown whole, in characters: UTF-8 sequences, or single bytes that start none.
  static constexpr std::size_t kMaxCharacters = 200;

  // `word` whole when it has at most kMaxCharacters, else its first kMaxCharacters and "...".
  // A cut falls between characters, never inside one.
  static std::string Cut(std::string_view word);
  // Control characters written as escapes (\t, \r, \xHH a byte): C0, DEL and C1, as UTF-8 or
  // as single bytes. The text stays one line, whole (a NUL would cut it short) and harmless to
  // a terminal; printable UTF-8 stays as it is. Every message that names a file or a model
  // shows the name so; escaping its own output again changes nothing.
  static std::string Printable(std::string_view text);
  // "'" + Cut(word) + "'": how messages quote a word.
  static std::string Quoted(std::string_view word);
  // `message`, written by someone who quoted `word` as it was, with `word` Cut wherever it
  // appears in it.
  static std::string CutWithin(std::string_view message, std::string_view word);
};

}  // namespace nuvhost

/*
 * Scans the line once from left to right, each turn skipping a blank, stopping at a comment or
 * taking one word; an error returns at once with the earlier words still in the result, so callers
 * check the error first.
 */
#include "session/ScriptTokenizer.h"

namespace nuvhost {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

}  // namespace

ScriptTokenizer::Result ScriptTokenizer::Split(std::string_view line) {
  Result result;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (IsBlank(c)) {
      ++i;
      continue;
    }
    if (c == '#') break;
    std::string word;
    if (c == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        // Before any other character a backslash stands for itself: "a\b" keeps all three
        // characters.
        if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
          word += line[i++];
          continue;
        }
        word += d;
      }
      if (!closed) {
        result.error = "unterminated quoted word";
        return result;
      }
      if (i < line.size() && !IsBlank(line[i]) && line[i] != '#') {
        result.error = "text right after a quoted word";
        return result;
      }
    } else {
      while (i < line.size() && !IsBlank(line[i]) && line[i] != '#') {
        if (line[i] == '"') {
          result.error = "quote inside a word";
          return result;
        }
        word += line[i++];
      }
    }
    // Pushed even when empty, so "" counts as a word.
    result.words.push_back(std::move(word));
  }
  return result;
}

}  // namespace nuvhost

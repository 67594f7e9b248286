/*
 * Checks how ScriptTokenizer::Split cuts one script line into words, and which error text it gives
 * for a malformed line. Two tables drive two parameterized tests: wordData holds lines that must
 * split with an empty error, errorData lines that must be refused. A row's name becomes part of
 * the test's name, so it must be unique in its table and made of letters, digits or underscores.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/ScriptTokenizer.h"

namespace nuvhost {
namespace {

using Words = std::vector<std::string>;

struct WordCase {
  const char* name;
  const char* input;
  Words expected;
};

// A # ends the line even in the middle of a bare word, so 34#tick gives 34, but between quotes it
// is plain text. Between quotes a backslash goes away only before a quote or another backslash: \d
// keeps its own.
const WordCase wordData[] = {
    {"Empty", "", {}},
    {"Blank", "  \t ", {}},
    {"Comment", "# Play", {}},
    {"IndentedComment", "   # Play", {}},
    {"OneWord", "Play", {"Play"}},
    {"SpacesAndTabs", "  SetIndex\t 25  ", {"SetIndex", "25"}},
    {"TrailingComment", "advance 34 # one tick", {"advance", "34"}},
    {"CommentGluedToWord", "advance 34#tick", {"advance", "34"}},
    {"CarriageReturn", "Pause\r", {"Pause"}},
    {"Quoted", R"(OnEditorChanged "12 s")", {"OnEditorChanged", "12 s"}},
    {"QuotedHash", R"(OnEditorChanged "#3")", {"OnEditorChanged", "#3"}},
    {"EmptyQuoted", R"(OnEditorChanged "")", {"OnEditorChanged", ""}},
    {"QuotedEscapes", R"(x "a\"b\\c\d")", {"x", R"(a"b\c\d)"}},
    {"QuotedThenComment", R"(x "a b"# c)", {"x", "a b"}},
    {"Utf8", "OnEditorChanged \xc3\xa9t\xc3\xa9", {"OnEditorChanged", "\xc3\xa9t\xc3\xa9"}},
};

class TokenizerWords : public testing::TestWithParam<WordCase> {};

TEST_P(TokenizerWords, SplitsTheLine) {
  const auto result = ScriptTokenizer::Split(GetParam().input);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.words, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, TokenizerWords, testing::ValuesIn(wordData),
                         [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
  const char* name;
  const char* input;
  const char* expected;
};

// In UnterminatedByEscape the last quote is escaped, so it belongs to the word and nothing closes
// it.
const ErrorCase errorData[] = {
    {"Unterminated", R"(OnEditorChanged "12)", "unterminated quoted word"},
    {"UnterminatedByEscape", R"(OnEditorChanged "12\")", "unterminated quoted word"},
    {"QuoteInsideWord", R"(OnEditor"Changed")", "quote inside a word"},
    {"TextAfterQuote", R"(x "a"b)", "text right after a quoted word"},
};

class TokenizerErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(TokenizerErrors, SaysWhatIsWrong) {
  EXPECT_EQ(ScriptTokenizer::Split(GetParam().input).error, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, TokenizerErrors, testing::ValuesIn(errorData),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nuvhost

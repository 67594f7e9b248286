#include <gtest/gtest.h>

#include <string>

#include "core/ErrorWords.h"

namespace nuvhost {
namespace {

// What a terminal would act on goes out as escapes, one byte each; what it shows stays.
TEST(ErrorWords, PrintableEscapesEveryControlAndKeepsText) {
  const struct {
    const char* name;
    std::string text;
    std::string shown;
  } cases[] = {
      {"LineEnds", "a\nb\r\tc", R"(a\x0ab\r\tc)"},
      {"EscapeSequence", "\x1b]0;title\x07\x1b[2J", R"(\x1b]0;title\x07\x1b[2J)"},
      {"NulAndDel", std::string("a\0b\x7f", 4), R"(a\x00b\x7f)"},
      // C1 as UTF-8 (CSI, NEL), and as the single bytes an 8-bit terminal reads.
      {"C1AsUtf8",
       "a\xc2\x9b"
       "2Jb\xc2\x85",
       R"(a\xc2\x9b2Jb\xc2\x85)"},
      {"C1AsBytes",
       "a\x9b"
       "2J\x80",
       R"(a\x9b2J\x80)"},
      // Text: the characters next to the C1 range, a continuation byte in the C1 range's
      // values, four-byte characters, and a byte that starts no character.
      {"Text", "\xc2\xa0\xc3\xa9\xc4\x9b\xf0\x9f\x98\x80\xff",
       "\xc2\xa0\xc3\xa9\xc4\x9b\xf0\x9f\x98\x80\xff"},
      {"CutSequenceThenC1Byte", "\xe2\x82", "\xe2\\x82"},
  };
  for (const auto& c : cases) {
    const std::string shown = ErrorWords::Printable(c.text);
    EXPECT_EQ(shown, c.shown) << c.name;
    EXPECT_EQ(ErrorWords::Printable(shown), shown) << c.name << ": escaped twice";
  }
}

}  // namespace
}  // namespace nuvhost

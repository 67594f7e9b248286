/*
 * Checks how the two string classes turn text into numbers and back, how they count and decode
 * UTF-8, and how they behave as values. Tables of cases feed most of the tests. A recurring rule
 * is that a failed conversion leaves its target as it was, so targets are filled with a known
 * value beforehand and compared afterwards. NUVUnicodeString counts characters, whereas NUVString
 * counts bytes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <ostream>

#include "NUVString.h"
#include "NUVUnicodeString.h"

namespace {

// Stored in the target before each conversion. No case expects this number, so finding it
// afterwards proves that a failed call wrote nothing.
constexpr int kUntouched = -777;

struct IntCase {
  const char* name;
  // Null selects the call without a format, which reads decimal.
  const char* format;
  const char* input;
  bool ok;
  // Looked at only when ok is true, so the zeros in failing cases have no meaning.
  int expected;
  // Found by GoogleTest through argument lookup, so that a failing case is reported by its name.
  friend void PrintTo(const IntCase& c, std::ostream* os) { *os << c.name; }
};

class ConvertToIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(ConvertToIntTest, ReadsLikeScanfWithoutUndefinedBehaviour) {
  const IntCase& c = GetParam();
  int value = kUntouched;
  const HRESULT status = c.format ? NUVUnicodeString(c.input).ConvertToNum(&value, c.format)
                                  : NUVUnicodeString(c.input).ConvertToNum(&value);
  EXPECT_EQ(SUCCEEDED(status), c.ok);
  EXPECT_EQ(value, c.ok ? c.expected : kUntouched);
}

// Reading stops at the first character that does not fit, and fails only if no digit was read or
// the value leaves the range of int. So "0x10" gives 0 in decimal, but 16 with %i, which takes the
// base from the prefix. In octal "777" is 7*64 + 7*8 + 7 = 511, and "78" stops at the 8 and gives
// 7. Hexadecimal "80000000" is one above INT_MAX and is refused. Formats with a width, a second
// conversion or a type other than an integer are refused too.
const IntCase intData[] = {
    {"Plain", nullptr, "25", true, 25},
    {"LeadingSpace", nullptr, " 7", true, 7},
    {"LeadingWhiteSpace", nullptr, "\t\n 42", true, 42},
    {"Negative", nullptr, "-3", true, -3},
    {"TrailingLetters", nullptr, "12abc", true, 12},
    {"Fraction", nullptr, "12.9", true, 12},
    {"Empty", nullptr, "", false, 0},
    {"Letters", nullptr, "abc", false, 0},
    {"IntMax", nullptr, "2147483647", true, INT_MAX},
    {"AboveIntMax", nullptr, "2147483648", false, 0},
    {"IntMin", nullptr, "-2147483648", true, INT_MIN},
    {"BelowIntMin", nullptr, "-2147483649", false, 0},
    {"Huge", nullptr, "99999999999999999999", false, 0},
    {"PlusSign", nullptr, "+5", true, 5},
    {"HexWithDecimalFormat", nullptr, "0x10", true, 0},
    {"OnlySpace", nullptr, " ", false, 0},
    {"Exponent", nullptr, "1e3", true, 1},
    {"SignAlone", nullptr, "-", false, 0},
    {"TwoSigns", nullptr, "+-5", false, 0},
    {"SpaceAfterSign", nullptr, "- 5", false, 0},
    {"NonAsciiDigit", nullptr, "\xd9\xa3", false, 0},
    {"ExplicitDecimal", "%d", "-0", true, 0},
    {"AutoBaseHex", "%i", "0x10", true, 16},
    {"AutoBaseOctal", "%i", "010", true, 8},
    {"AutoBaseNegativeHex", "%i", "-0x1F", true, -31},
    {"Hex", "%x", "ff", true, 255},
    {"HexPrefixed", "%X", "0x7fffffff", true, INT_MAX},
    {"HexBeyondInt", "%x", "80000000", false, 0},
    {"Octal", "%o", "777", true, 511},
    {"OctalStopsAtEight", "%o", "78", true, 7},
    {"StringFormat", "%s", "5", false, 0},
    {"TwoConversions", "%d%d", "5", false, 0},
    {"Width", "%5d", "5", false, 0},
};

// The names become part of the test names, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(UnicodeString, ConvertToIntTest, ::testing::ValuesIn(intData),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UnicodeStringTest, ReadsFloatingPointNumbersSafely) {
  // Trailing text is allowed as for integers, but the words for infinity and not-a-number are
  // refused, and so is 1e400, which is above the largest double.
  const struct {
    const char* name;
    const char* input;
    bool ok;
    double expected;
  } data[] = {
      {"exponent", "1e3", true, 1000.0},    {"trailing", " -2.5x", true, -2.5},
      {"plus", "+.5", true, 0.5},           {"integer", "12", true, 12.0},
      {"letters", "abc", false, 0},         {"empty", "", false, 0},
      {"infinity", "inf", false, 0},        {"nan", "nan", false, 0},
      {"beyond double", "1e400", false, 0}, {"two signs", "+-1", false, 0},
  };
  for (const auto& c : data) {
    double value = kUntouched;
    EXPECT_EQ(SUCCEEDED(NUVUnicodeString(c.input).ConvertToNum(&value)), c.ok) << c.name;
    EXPECT_EQ(value, c.ok ? c.expected : kUntouched) << c.name;
  }
  float single = kUntouched;
  EXPECT_EQ(NUVUnicodeString("3.5").ConvertToNum(&single), S_OK);
  EXPECT_EQ(single, 3.5f);
  // 1e39 would fit a double, but the largest float is about 3.4e38. The failed call must leave the
  // 3.5 read before.
  EXPECT_EQ(NUVUnicodeString("1e39").ConvertToNum(&single), E_FAIL) << "beyond float";
  EXPECT_EQ(single, 3.5f);
  double value = 0;
  EXPECT_EQ(NUVUnicodeString("1").ConvertToNum(&value, "%d"), E_FAIL) << "not a double format";
}

TEST(UnicodeStringTest, BuildFromNumWritesOneValidatedConversion) {
  // A format must hold exactly one integer conversion of a plain kind, with other text around it
  // allowed. With "100%% %d" the doubled sign prints as one, so 5 gives "100% 5". For %x the value
  // is taken as unsigned, so -1 becomes eight times f. Refused are conversions that would read or
  // write through a pointer, a width taken from a further argument, and an excessive width.
  const struct {
    const char* name;
    int value;
    const char* format;
    const char* expected;  // null: refused, text unchanged
  } data[] = {
      {"decimal", 12, "%d", "12"},
      {"default", -5, nullptr, "-5"},
      {"hex", 255, "%x", "ff"},
      {"negative hex", -1, "%x", "ffffffff"},
      {"padded", 7, "%03d", "007"},
      {"literal text", 42, "%d s", "42 s"},
      {"percent", 5, "100%% %d", "100% 5"},
      {"int min", INT_MIN, "%d", "-2147483648"},
      {"string conversion", 5, "%s", nullptr},
      {"two conversions", 5, "%d %d", nullptr},
      {"count conversion", 5, "%n", nullptr},
      {"huge width", 5, "%9999d", nullptr},
      {"star width", 5, "%*d", nullptr},
      {"long modifier", 5, "%ld", nullptr},
      {"no conversion", 5, "plain", nullptr},
      {"trailing percent", 5, "%d%", nullptr},
  };
  for (const auto& c : data) {
    // Starts with known text, so a refused format can be seen to leave it in place.
    NUVUnicodeString text("before");
    EXPECT_EQ(SUCCEEDED(text.BuildFromNum(c.value, c.format)), c.expected != nullptr) << c.name;
    EXPECT_EQ(text, c.expected ? c.expected : "before") << c.name;
  }
  NUVUnicodeString text;
  // Without a format the number is written without padding zeros: "2.5", not "2.500000" as %lf
  // would give.
  EXPECT_EQ(text.BuildFromNum(2.5), S_OK);
  EXPECT_EQ(text, "2.5");
  EXPECT_EQ(text.BuildFromNum(1.0 / 3, "%.2f"), S_OK);
  EXPECT_EQ(text, "0.33");
  // An integer conversion does not match a double argument, so it is refused and the text from the
  // previous call stays.
  EXPECT_EQ(text.BuildFromNum(2.5, "%d"), E_FAIL);
  EXPECT_EQ(text, "0.33");
  EXPECT_EQ(text.BuildFromNum(12.9, "%lf"), S_OK);
  EXPECT_EQ(text, "12.900000");
}

TEST(UnicodeStringTest, CountsCharactersAndReplacesMalformedUtf8) {
  NUVUnicodeString accented("R\xc3\xa9glages \xf0\x9f\x98\x80");
  // Eight letters, a space and the emoji make 10 characters. In bytes that is 14: the accented
  // letter takes 2, the emoji 4, and the other eight 1 each.
  EXPECT_EQ(accented.GetLengthInChar(), 10);
  EXPECT_EQ(accented.GetChar(1), U'\u00e9');
  EXPECT_EQ(accented.GetChar(9), U'\U0001F600');
  // The last valid index is 9. The length itself and negative indexes give 0 instead of reading
  // outside the text.
  EXPECT_EQ(accented.GetChar(10), 0u);
  EXPECT_EQ(accented.GetChar(-1), 0u);
  NUVString narrow = accented.ConvertToChar();
  EXPECT_STREQ(narrow.CastToCharPtr(), "R\xc3\xa9glages \xf0\x9f\x98\x80");
  EXPECT_EQ(narrow.GetLengthInChar(), 14) << "narrow lengths count bytes";
  EXPECT_EQ(NUVUnicodeString(narrow), accented);

  const struct {
    const char* name;
    const char* input;
    // Each byte that cannot be part of a valid sequence is replaced on its own, so in these rows
    // the number equals the number of input bytes.
    int replacements;
  } data[] = {
      {"stray byte", "\xff", 1},
      {"cut short", "\xc3", 1},
      {"overlong", "\xc0\xaf", 2},
      {"surrogate", "\xed\xa0\x80", 3},
      {"beyond unicode", "\xf4\x90\x80\x80", 4},
  };
  for (const auto& c : data) {
    NUVUnicodeString text(c.input);
    EXPECT_EQ(text.GetLengthInChar(), c.replacements) << c.name;
    for (int i = 0; i < text.GetLengthInChar(); ++i) EXPECT_EQ(text.GetChar(i), 0xFFFDu) << c.name;
    // The replacement character U+FFFD takes 3 bytes in UTF-8, so four replacements become 12
    // bytes.
    EXPECT_EQ(text.ConvertToChar().GetLengthInChar(), 3 * c.replacements) << c.name;
  }
}

TEST(UnicodeStringTest, ValuesCompareCopyAndAppend) {
  // The cast gives the null a type, so the constructor taking const char* is the one called. Null
  // then counts as empty text.
  NUVUnicodeString empty(static_cast<const char*>(nullptr));
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty, "");
  NUVUnicodeString a("abc");
  NUVUnicodeString copy = a;
  // Appending to the copy must not reach a, which would happen if both visibly shared one buffer.
  copy += NUVUnicodeString("d");
  EXPECT_EQ(a, "abc");
  EXPECT_EQ(copy, "abcd");
  EXPECT_EQ(a + "x", "abcx");
  // The shorter text is a prefix of the longer one and therefore sorts before it.
  EXPECT_LT(a.Compare(copy), 0);
  EXPECT_TRUE(a < copy);
  EXPECT_FALSE(a == copy);

  NUVString narrow("id");
  NUVString other = narrow;
  other = "Rendering_PlayerCusto";
  EXPECT_EQ(narrow, "id");
  EXPECT_EQ(other, "Rendering_PlayerCusto");
  // Comparing with null is allowed, and text that is not empty ranks above it.
  EXPECT_GT(other.Compare(static_cast<const char*>(nullptr)), 0);
  EXPECT_TRUE(NUVString(nullptr).IsEmpty());
  // The second argument is an upper limit: 3 cuts "abcdef" to "abc", while 10 stops at the end of
  // "ab".
  EXPECT_EQ(NUVString("abcdef", 3), "abc");
  EXPECT_EQ(NUVString("ab", 10), "ab");
}

}  // namespace

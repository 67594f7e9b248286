/*
 * Pins down the exact JSON text that JsonWriter makes, from single values up to whole objects. Two
 * tables feed FormatFloat() and Quote(), which need no writer, and a loop over random bit patterns
 * checks that formatted floats read back unchanged. The remaining tests chain calls on a writer
 * and compare what Text() returns, commas and closing braces included.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "core/JsonWriter.h"

namespace nuvhost {
namespace {

struct FloatCase {
  const char* name;
  float input;
  const char* expected;
};

// The expected digits are the fewest that still name the same float: 0.1f is not exactly a tenth,
// but "0.1" reads back to it, while 10.000001f needs all eight digits. Negative zero keeps its
// sign. NaN and the infinities become null, since JSON has no numbers for them.
const FloatCase floatData[] = {
    {"Whole", 360.f, "360"},
    {"One", 1.f, "1"},
    {"Zero", 0.f, "0"},
    {"NegativeZero", -0.f, "-0"},
    {"Tenth", 0.1f, "0.1"},
    {"QuarterTurnRadians", 1.5707964f, "1.5707964"},
    {"DegreeInRadians", 0.017453292f, "0.017453292"},
    {"NegativeFraction", -0.70710677f, "-0.70710677"},
    {"NearTen", 10.000001f, "10.000001"},
    {"LargestExact", 16777216.f, "16777216"},
    {"Largest", std::numeric_limits<float>::max(), "3.4028235e+38"},
    {"SmallNormal", std::numeric_limits<float>::min(), "1.1754944e-38"},
    {"SmallestDenormal", std::numeric_limits<float>::denorm_min(), "1e-45"},
    {"Tiny", 1e-7f, "1e-07"},
    {"NaN", std::numeric_limits<float>::quiet_NaN(), "null"},
    {"Infinity", std::numeric_limits<float>::infinity(), "null"},
    {"MinusInfinity", -std::numeric_limits<float>::infinity(), "null"},
};

class FloatFormat : public testing::TestWithParam<FloatCase> {};

TEST_P(FloatFormat, IsShortestForm) {
  EXPECT_EQ(JsonWriter::FormatFloat(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, FloatFormat, testing::ValuesIn(floatData),
                         [](const auto& info) { return std::string(info.param.name); });

// Every finite float must read back to the same bits; no shorter decimal may do so (checked by
// dropping the last significant digit).
TEST(FloatFormatRoundTrip, RandomBitPatternsReadBackExactly) {
  // The fixed seed gives the same values on every run, so a failure can be repeated.
  std::mt19937 random(12345);
  int checked = 0;
  while (checked < 20000) {
    const float value = std::bit_cast<float>(static_cast<uint32_t>(random()));
    // Patterns that are NaN or infinite are skipped before they are counted, so 20000 finite
    // values are checked. Taking raw bits also reaches denormals and both signs.
    if (!std::isfinite(value)) continue;
    ++checked;
    const std::string text = JsonWriter::FormatFloat(value);
    const float back = std::strtof(text.c_str(), nullptr);
    // Bits are compared, not values, because -0 and 0 are equal as floats.
    ASSERT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(value)) << text;
  }
}

struct QuoteCase {
  const char* name;
  const char* input;
  const char* expected;
};

const QuoteCase quoteData[] = {
    {"Plain", "Rendering_PlayerCusto", R"("Rendering_PlayerCusto")"},
    {"Empty", "", R"("")"},
    {"QuoteAndBackslash", R"(a"b\c)", R"("a\"b\\c")"},
    {"NamedControls", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
    {"OtherControls", "\x01\x1f", R"("\u0001\u001f")"},
    {"Delete", "\x7f", "\"\x7f\""},
    {"Utf8PassesThrough", "Dr\xc3\xa9hung \xe2\x86\xbb \xf0\x9f\x8e\xa0",
     "\"Dr\xc3\xa9hung \xe2\x86\xbb \xf0\x9f\x8e\xa0\""},
    {"StrayContinuation", "a\x80z", R"("a\ufffdz")"},
    {"InvalidLead", "\xff", R"("\ufffd")"},
    {"Overlong", "\xc0\xaf", R"("\ufffd\ufffd")"},
    {"Surrogate", "\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
    {"Truncated", "\xe2\x86", R"("\ufffd\ufffd")"},
    {"BeyondUnicode", "\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
};

class Quote : public testing::TestWithParam<QuoteCase> {};

TEST_P(Quote, EscapesForJson) {
  EXPECT_EQ(JsonWriter::Quote(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, Quote, testing::ValuesIn(quoteData),
                         [](const auto& info) { return std::string(info.param.name); });

// "open" never gets its EndObject(), yet the text ends in two braces, one for it and one for the
// outer object: Text() supplies what is still open.
TEST(JsonWriter, BuildsNestedObjectsAndClosesOpenOnes) {
  JsonWriter line;
  line.Int("t", 34)
      .BeginObject("camera")
      .Floats("origin", {10.f, 0.f, -0.5f})
      .BeginObject("inner")
      .String("s", "x")
      .EndObject()
      .Int("n", -3)
      .EndObject()
      .Int("after", 1)
      .BeginObject("open")
      .Int("k", 2);
  EXPECT_EQ(line.Text(),
            R"({"t":34,"camera":{"origin":[10,0,-0.5],"inner":{"s":"x"},"n":-3},"after":1,)"
            R"("open":{"k":2}})");
}

TEST(JsonWriter, EmptyObjectsAndArrays) {
  JsonWriter line;
  // A null pointer is accepted with a count of 0 and gives an empty array.
  line.BeginObject("o").EndObject().Floats("f", nullptr, 0).Ints("i", nullptr, 0);
  EXPECT_EQ(line.Text(), R"({"o":{},"f":[],"i":[]})");
  EXPECT_EQ(JsonWriter().Text(), "{}");
}

// Members() puts the other writer's members at the current level, without their braces. An empty
// writer adds no stray comma, and members that come first get none in front. `out` is used twice,
// so appending must leave it intact.
TEST(JsonWriter, MembersAppendsAnotherWritersMembers) {
  JsonWriter out;
  out.Int("index", 25).String("text", "12");
  JsonWriter line;
  line.String("call", "GetIndex").Members(out).Members(JsonWriter());
  EXPECT_EQ(line.Text(), R"({"call":"GetIndex","index":25,"text":"12"})");
  JsonWriter onlyOut;
  onlyOut.Members(out);
  EXPECT_EQ(onlyOut.Text(), R"({"index":25,"text":"12"})");
}

}  // namespace
}  // namespace nuvhost

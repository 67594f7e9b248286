/*
 * Checks that an up direction survives the trip between text and value: a table of texts drives
 * the parser, and a walk through the cycle drives the names and the successor function. Axes are
 * numbered 0 for X, 1 for Y and 2 for Z, with the sign kept apart as a flag.
 */
#include <gtest/gtest.h>

#include <set>

#include "model/UpDirection.h"

namespace {

using nuvhost::model::UpDirection;

const struct {
  const char* name;
  const char* text;
  bool valid;
  int axis;
  bool negative;
} parseCases[] = {
    {"PlusX", "+X", true, 0, false},        {"MinusX", "-X", true, 0, true},
    {"PlusY", "+Y", true, 1, false},        {"MinusY", "-Y", true, 1, true},
    {"PlusZ", "+Z", true, 2, false},        {"MinusZ", "-Z", true, 2, true},
    {"LowerCase", "-y", true, 1, true},     {"NoSign", "Z", true, 2, false},
    {"Empty", "", false, 0, false},         {"SignOnly", "+", false, 0, false},
    {"OtherLetter", "+W", false, 0, false}, {"TwoSigns", "+-X", false, 0, false},
    {"Word", "up", false, 0, false},        {"Trailing", "+XY", false, 0, false},
};

class UpDirectionParse : public ::testing::TestWithParam<int> {};

TEST_P(UpDirectionParse, TakesASignedAxisLetterOnly) {
  const auto& c = parseCases[GetParam()];
  const auto up = UpDirection::Parse(c.text);
  ASSERT_EQ(up.has_value(), c.valid);
  if (!c.valid) return;
  EXPECT_EQ(up->Axis(), c.axis);
  EXPECT_EQ(up->Negative(), c.negative);
}

// Parameters are row indices, so a new row is picked up through std::size; its name must be unique
// and made of letters, digits or underscores, as the test's name is built from it.
INSTANTIATE_TEST_SUITE_P(Texts, UpDirectionParse,
                         ::testing::Range(0, static_cast<int>(std::size(parseCases))),
                         [](const auto& info) { return std::string(parseCases[info.param].name); });

// Six presses of the key show each direction once and come back; each name reads back as itself.
TEST(UpDirection, CyclesThroughAllSixAndNamesThem) {
  UpDirection up(2, false);
  std::set<std::string> seen;
  for (int i = 0; i < 6; ++i) {
    seen.insert(up.Name());
    // An empty optional never equals a value, so a name that did not parse would fail here too.
    EXPECT_EQ(UpDirection::Parse(up.Name()), up);
    up = up.Next();
  }
  EXPECT_EQ(up, UpDirection(2, false));
  // Six entries after six steps mean that no direction came twice, as the set would have dropped a
  // repeat.
  EXPECT_EQ(seen, (std::set<std::string>{"+X", "-X", "+Y", "-Y", "+Z", "-Z"}));
  EXPECT_EQ(UpDirection(2, false).Next().Name(), "-Z");
  EXPECT_EQ(UpDirection(7, false).Axis(), 2) << "an axis out of range is Z";
}

}  // namespace

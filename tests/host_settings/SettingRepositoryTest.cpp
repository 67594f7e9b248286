/*
 * Drives the settings repository through its read, write, save and open calls, using real TOML
 * files in the fixture's directory. The round-trip tests write and save through Open, which hands
 * back the same object for the same name, then read through Reopen, which plays a new process, so
 * the values have to come from the file. Another group starts from hand-written file text and
 * checks which values read, which count as damage and what is left on disk afterwards. The rest
 * pins the rules for names, access modes, refused arguments and changes not yet saved.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "FloatBits.h"
#include "SettingsFixture.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Any NaN matches any other NaN, whatever its payload bits. All other values are compared by bits,
// because == would call -0.0f and 0.0f equal and hide a lost sign.
bool SameFloat(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return nuvtest::BitsOf(a) == nuvtest::BitsOf(b);
}

// Values survive a save and a new process, bit for bit.
const struct FloatCase {
  // Becomes the last part of the test's name, so it has to be unique in the table and hold only
  // letters, digits and underscores, as GoogleTest demands.
  const char* name;
  // The size of this list is also the count passed to the write and the read: one entry tests a
  // single value, more entries test an array.
  std::vector<float> values;
} floatCases[] = {
    {"Ten", {10.0f}},
    {"Tenth", {0.1f}},
    {"Third", {1.0f / 3.0f}},
    {"NegativeZero", {-0.0f}},
    {"SmallestNormal", {std::numeric_limits<float>::min()}},
    {"SmallestSubnormal", {std::numeric_limits<float>::denorm_min()}},
    {"Largest", {std::numeric_limits<float>::max()}},
    {"MostNegative", {-std::numeric_limits<float>::max()}},
    {"NextAfterOne", {std::nextafter(1.0f, 2.0f)}},
    {"TwoToTheTwentyFourPlusTwo", {16777218.0f}},
    {"Infinity", {kInf}},
    {"NegativeInfinity", {-kInf}},
    {"NaN", {kNaN}},
    {"Array", {1.0f, 2.5f, -3.0f}},
    {"ArrayWithSpecials", {kNaN, -kInf, kInf, -0.0f}},
};

class FloatRoundTrip : public SettingsTest, public ::testing::WithParamInterface<FloatCase> {};

// Covers the edges of the float format: signed zero, the smallest subnormal, the largest finite
// value, the neighbour of 1 and the values that are not finite. A writer that prints too few
// digits fails on NextAfterOne, which would come back as 1.
TEST_P(FloatRoundTrip, ReadsBackTheSameBits) {
  const std::vector<float>& values = GetParam().values;
  const int count = static_cast<int>(values.size());
  ASSERT_EQ(Open()->WriteSetting("Value", values.data(), count), S_OK);
  ASSERT_EQ(Open()->SaveRepository(), S_OK);

  // Filled with 123, which no case contains, so a read that answers S_OK without storing anything
  // is caught.
  std::vector<float> read(values.size(), 123.0f);
  ASSERT_EQ(Reopen()->ReadSetting("Value", read.data(), count), S_OK);
  for (size_t i = 0; i < values.size(); ++i)
    EXPECT_TRUE(SameFloat(read[i], values[i])) << i << ": " << read[i] << " vs " << values[i];
}

INSTANTIATE_TEST_SUITE_P(Settings, FloatRoundTrip, ::testing::ValuesIn(floatCases),
                         [](const auto& info) { return std::string(info.param.name); });

const struct IntCase {
  const char* name;
  std::vector<int> values;
} intCases[] = {
    {"Zero", {0}},
    {"One", {1}},
    {"Negative", {-7}},
    {"Largest", {std::numeric_limits<int>::max()}},
    {"Smallest", {std::numeric_limits<int>::min()}},
    {"Array", {3, -1, 0, 2147483647}},
};

class IntRoundTrip : public SettingsTest, public ::testing::WithParamInterface<IntCase> {};

// Includes both ends of the int range, where a parser or writer that negates or narrows carelessly
// would go wrong.
TEST_P(IntRoundTrip, ReadsBackTheSameValues) {
  const std::vector<int>& values = GetParam().values;
  const int count = static_cast<int>(values.size());
  ASSERT_EQ(Open()->WriteSetting("Value", values.data(), count), S_OK);
  ASSERT_EQ(Open()->SaveRepository(), S_OK);

  // 99 appears in no case, so an element the read left alone shows up in the comparison.
  std::vector<int> read(values.size(), 99);
  ASSERT_EQ(Reopen()->ReadSetting("Value", read.data(), count), S_OK);
  EXPECT_EQ(read, values);
}

INSTANTIATE_TEST_SUITE_P(Settings, IntRoundTrip, ::testing::ValuesIn(intCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Random bit patterns reach every exponent and the awkward decimals that a shortest-form
// writer could round the wrong way.
TEST_F(SettingsTest, ManyRandomFloatsSurviveBitForBit) {
  // The fixed seed makes the generator give the same sequence on every run, so a failure can be
  // repeated.
  std::mt19937 random(20240611);
  std::vector<float> values;
  while (values.size() < 50000) {
    const float value = nuvtest::FloatOfBits(static_cast<uint32_t>(random()));
    // About 1 pattern in 256 has all exponent bits set and is an infinity or a NaN. Those are
    // skipped and drawn again, so the loop ends with exactly 50000 finite values; floatCases
    // covers the special ones.
    if (std::isfinite(value)) values.push_back(value);
  }
  const int count = static_cast<int>(values.size());
  ASSERT_EQ(Open()->WriteSetting("Many", values.data(), count), S_OK);
  ASSERT_EQ(Open()->SaveRepository(), S_OK);

  std::vector<float> read(values.size());
  ASSERT_EQ(Reopen()->ReadSetting("Many", read.data(), count), S_OK);
  // Mismatches are counted and checked once, so a broken writer gives one failure and not up to
  // 50000 messages.
  int wrong = 0;
  for (size_t i = 0; i < values.size(); ++i)
    if (!SameFloat(read[i], values[i])) ++wrong;
  EXPECT_EQ(wrong, 0);
}

// TOML tells 10 (integer) from 10.0 (float), so a whole float has to be written with its decimal
// point or it would change type in the file.
TEST_F(SettingsTest, FloatsAndIntegersKeepTheirTomlTypes) {
  const float duration = 10.0f;
  const float angle = 360.0f;
  const int clockwise = 1;
  NUVSettingRepository* repository = Open("RenderingOptionsSettings");
  ASSERT_NE(repository, nullptr);
  repository->WriteSetting("TurntableAngleValue", &angle, 1, 0);
  repository->WriteSetting("TurntableDurationValue", &duration, 1, 0);
  repository->WriteSetting("TurntableClockwiseValue", &clockwise, 1, 0);
  ASSERT_EQ(repository->SaveRepository(), S_OK);

  // A missing file turns into an empty text here, so the searches below fail with a message and no
  // empty optional is dereferenced.
  const std::string text = Bytes(PathOf("RenderingOptionsSettings")).value_or("");
  // The newline in the pattern pins the end of the number: 360.0 followed by further digits would
  // not match.
  EXPECT_NE(text.find("TurntableAngleValue = 360.0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("TurntableDurationValue = 10.0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("TurntableClockwiseValue = 1\n"), std::string::npos) << text;

  repository = Reopen("RenderingOptionsSettings");
  // Starts at a value the file does not hold. The second read reuses the variable while it holds
  // 10, so the final 1 can only come from that read.
  float asFloat = 5.0f;
  EXPECT_EQ(repository->ReadSetting("TurntableDurationValue", &asFloat, 1), S_OK);
  EXPECT_EQ(asFloat, 10.0f);
  // An integer also reads as a float.
  EXPECT_EQ(repository->ReadSetting("TurntableClockwiseValue", &asFloat, 1), S_OK);
  EXPECT_EQ(asFloat, 1.0f);
}

// Reads of what a file holds (written by hand or by another program). A failing read leaves
// every destination value as it was.
const struct ReadCase {
  const char* name;
  const char* file;
  const char* key;
  // Chooses the overload under test: float destination when true, int destination when false.
  bool asFloat;
  // How many values are asked for, which may differ from how many the file holds. Asking for 2 of
  // 3 succeeds and gives the first two; asking for 3 of 2 fails.
  int count;
  bool ok;
  // Double holds every int and every float exactly, so one table serves both overloads. The
  // expected numbers are already rounded to float where needed: 16777217 is 2^24 + 1, which float
  // cannot hold, so 16777216 is expected. In the same way 3.4028235e38 rounds to the largest float
  // and reads, while 1e39 is beyond the range and fails.
  std::vector<double> expected;  // when ok
  // A present value that does not read as asked is damage: set aside, reported, dropped.
  bool damaged = !ok;
} readCases[] = {
    {"AbsentKey", "another = 1.0\n", "key", true, 1, false, {}, false},
    {"IntegerUnderFloatRead", "key = 10\n", "key", true, 1, true, {10}},
    {"IntegersUnderFloatRead", "key = [-3, 16777217]\n", "key", true, 2, true, {-3, 16777216}},
    {"MixedArrayUnderFloatRead", "key = [1, 2.5]\n", "key", true, 2, true, {1, 2.5}},
    {"LargeIntegerUnderFloatRead", "key = 4294967296\n", "key", true, 1, true, {4294967296.0}},
    {"FloatUnderIntegerRead", "key = 1.5\n", "key", false, 1, false, {}},
    {"WholeFloatUnderIntegerRead", "key = 2.0\n", "key", false, 1, false, {}},
    {"String", "key = \"10\"\n", "key", true, 1, false, {}},
    {"Boolean", "key = true\n", "key", false, 1, false, {}},
    {"Table", "[key]\nvalue = 1\n", "key", false, 1, false, {}},
    {"Date", "key = 2024-01-01\n", "key", false, 1, false, {}},
    {"FewerValuesInArray", "key = [1.0, 2.0]\n", "key", true, 3, false, {}},
    {"ScalarAskedForTwo", "key = 4\n", "key", false, 2, false, {}},
    {"EmptyArray", "key = []\n", "key", false, 1, false, {}},
    {"MixedArray", "key = [1, 2.0]\n", "key", false, 1, false, {}},
    {"IntegerAboveRange", "key = 2147483648\n", "key", false, 1, false, {}},
    {"IntegerBelowRange", "key = -2147483649\n", "key", false, 1, false, {}},
    {"ArrayWithOneOutOfRange", "key = [1, 4294967296]\n", "key", false, 1, false, {}},
    {"FloatBeyondFloatRange", "key = 1e39\n", "key", true, 1, false, {}},
    {"KeyNameNotAllowed", "\"bad-key\" = 1.0\n", "bad-key", true, 1, false, {}, false},
    {"StringUnderFloatRead", "key = \"45\"\n", "key", true, 1, false, {}},
    {"DateTimeUnderFloatRead", "key = 2024-01-01T10:00:00Z\n", "key", true, 1, false, {}},
    {"BooleansUnderFloatRead", "key = [true]\n", "key", true, 1, false, {}},
    {"LargestInteger", "key = 2147483647\n", "key", false, 1, true, {2147483647}},
    {"SmallestInteger", "key = -2147483648\n", "key", false, 1, true, {-2147483648.0}},
    {"HexInteger", "key = 0x10\n", "key", false, 1, true, {16}},
    {"FirstValuesOfLongerArray", "key = [1.0, 2.0, 3.0]\n", "key", true, 2, true, {1, 2}},
    {"NaNAndInfinities",
     "key = [nan, -inf, +inf]\n",
     "key",
     true,
     3,
     true,
     {std::nan(""), -HUGE_VAL, HUGE_VAL}},
    {"DoubleRoundedToFloat", "key = 0.1\n", "key", true, 1, true, {0.1f}},
    {"JustAboveLargestFloat",
     "key = 3.4028235e38\n",
     "key",
     true,
     1,
     true,
     {std::numeric_limits<float>::max()}},
};

class ReadFromFile : public SettingsTest, public ::testing::WithParamInterface<ReadCase> {};

// Puts the text on disk, reads once with stderr captured, then checks the status, the destination,
// the report and the files left in the directory. Damaged cases go on to read again, to show that
// the damage is dealt with once.
TEST_P(ReadFromFile, AnswersTheValuesOrLeavesTheDestination) {
  const ReadCase& c = GetParam();
  // The extra key comes first for two reasons: it fixes the line number expected in the report,
  // and it is the neighbour that has to survive when the damaged key is dropped.
  Put(PathOf(), std::string("other = 2\n") + c.file);
  NUVSettingRepository* repository = Open();
  ASSERT_NE(repository, nullptr);
  ::testing::internal::CaptureStderr();
  if (c.asFloat) {
    // -42 is expected by no case, so it marks elements the read did not touch. A failing read has
    // to leave it in all of them, including elements before the one that could not be converted.
    std::vector<float> read(static_cast<size_t>(c.count), -42.0f);
    const HRESULT status = repository->ReadSetting(c.key, read.data(), c.count);
    ASSERT_EQ(status, c.ok ? S_OK : E_FAIL);
    // Failing cases have an empty expected list, so c.ok has to be tested before the list is
    // indexed.
    for (size_t i = 0; i < read.size(); ++i)
      EXPECT_TRUE(SameFloat(read[i], c.ok ? static_cast<float>(c.expected[i]) : -42.0f)) << i;
  } else {
    // Same checks as the float branch. Every expected value of an int case fits in int, so the
    // cast from double is exact.
    std::vector<int> read(static_cast<size_t>(c.count), -42);
    const HRESULT status = repository->ReadSetting(c.key, read.data(), c.count);
    ASSERT_EQ(status, c.ok ? S_OK : E_FAIL);
    for (size_t i = 0; i < read.size(); ++i)
      EXPECT_EQ(read[i], c.ok ? static_cast<int>(c.expected[i]) : -42) << i;
  }
  const std::vector<std::string> report = Lines(::testing::internal::GetCapturedStderr());
  std::vector<std::string> copies;
  // rfind with position 0 can match only at the start, so this is a prefix test. It collects the
  // copies set aside for Test.toml and passes over the other entries.
  for (const std::string& name : Entries())
    if (name.rfind("Test.toml.damaged-", 0) == 0) copies.push_back(name);
  // Besides successful reads, two failing cases land here: AbsentKey, where there is nothing to
  // damage, and KeyNameNotAllowed, where the name asked for is refused although the file contains
  // it. Neither may report or copy anything.
  if (!c.damaged) {
    // The streamed part is evaluated only when the check fails, that is when report has an
    // element, so report[0] is valid there.
    EXPECT_TRUE(report.empty()) << report[0];
    EXPECT_TRUE(copies.empty());
    return;
  }
  // Reported once, naming the line of the value; the file without the key is what is left,
  // with the other keys, and its bytes are kept aside.
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0].rfind(PathOf() + ":2:", 0), 0u) << report[0];
  EXPECT_NE(report[0].find(std::string(c.key) + " holds "), std::string::npos) << report[0];
  ASSERT_EQ(copies.size(), 1u);
  // The copy is the whole original file, byte for byte, with the damaged key still in it.
  EXPECT_EQ(Bytes(dir_ + "/" + copies[0]), "other = 2\n" + std::string(c.file));
  // The file has lost the key although SaveRepository was not called: the failing read itself
  // rewrote it.
  EXPECT_EQ(Bytes(PathOf()), "other = 2\n");
  ::testing::internal::CaptureStderr();
  // The key is now simply absent, so reading it as int fails quietly whatever type was asked for
  // before, both in this object and in one that loads the rewritten file.
  int again = -42;
  EXPECT_EQ(repository->ReadSetting(c.key, &again, 1), E_FAIL);
  EXPECT_EQ(Reopen()->ReadSetting(c.key, &again, 1), E_FAIL);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(again, -42);
}

INSTANTIATE_TEST_SUITE_P(Settings, ReadFromFile, ::testing::ValuesIn(readCases),
                         [](const auto& info) { return std::string(info.param.name); });

const struct NameCase {
  const char* name;
  const char* repository;
  // Expected outcome. The accepted cases hold letters, digits and underscores and reach 64
  // characters; the same pattern with 65 is refused.
  bool valid;
} nameCases[] = {
    {"ParentDirectory", "../x", false},
    {"Slash", "a/b", false},
    {"Empty", "", false},
    {"Dot", "a.b", false},
    {"Space", "a b", false},
    {"NonAscii", "caf\xc3\xa9", false},
    {"SixtyFiveCharacters", "A1234567890123456789012345678901234567890123456789012345678901234",
     false},
    {"SixtyFourCharacters", "A123456789012345678901234567890123456789012345678901234567890123",
     true},
    {"LettersDigitsUnderscores", "Rendering_Options2", true},
};

class RepositoryName : public SettingsTest, public ::testing::WithParamInterface<NameCase> {};

// The name becomes a file name in the settings directory, so "../x" or "a/b" would lead to another
// directory if it were accepted.
TEST_P(RepositoryName, OnlySafeNamesOpen) {
  NUVSettingRepository* repository = Open(GetParam().repository);
  EXPECT_EQ(repository != nullptr, GetParam().valid);
  // Refused names give a null repository, which must not be dereferenced.
  if (repository) {
    EXPECT_STREQ(repository->GetName(), GetParam().repository);
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, RepositoryName, ::testing::ValuesIn(nameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each call spoils one argument: a null name, a scope of 1, then access 2 and -1. Access 0 opens
// for reading and 1 for reading and writing, as the read-only test shows.
TEST_F(SettingsTest, OpeningNeedsANameScopeZeroAndAKnownAccess) {
  EXPECT_EQ(NUVSettingRepository::GetRepository(nullptr, 0, 1, nullptr), nullptr);
  EXPECT_EQ(NUVSettingRepository::GetRepository("Test", 1, 1, nullptr), nullptr);
  EXPECT_EQ(NUVSettingRepository::GetRepository("Test", 0, 2, nullptr), nullptr);
  EXPECT_EQ(NUVSettingRepository::GetRepository("Test", 0, -1, nullptr), nullptr);
}

TEST_F(SettingsTest, OneObjectPerNameUntilForgotten) {
  NUVSettingRepository* first = Open("One");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Open("One"), first);
  EXPECT_NE(Open("Two"), first);
  // The name has been opened twice by now and the count is still 1: opening an existing repository
  // again adds no reference.
  EXPECT_EQ(first->GetReferenceCount(), 1u);

  // Unsaved writes belong to the object: a new process does not see them.
  const int value = 3;
  first->WriteSetting("Unsaved", &value, 1);
  int read = 0;
  EXPECT_EQ(Reopen("One")->ReadSetting("Unsaved", &read, 1), E_FAIL);
}

TEST_F(SettingsTest, ReadOnlyRepositoryRefusesWritesAndSaves) {
  Put(PathOf(), "kept = 4\n");
  // Calls GetRepository directly with access 0, since the fixture's Open asks for write access.
  NUVSettingRepository* repository = NUVSettingRepository::GetRepository("Test", 0, 0, nullptr);
  ASSERT_NE(repository, nullptr);
  const int value = 9;
  EXPECT_EQ(repository->WriteSetting("kept", &value, 1), E_FAIL);
  EXPECT_EQ(repository->SaveRepository(), E_FAIL);
  int read = 0;
  EXPECT_EQ(repository->ReadSetting("kept", &read, 1), S_OK);
  EXPECT_EQ(read, 4);
  // Neither the refused write nor the refused save touched the file.
  EXPECT_EQ(Bytes(PathOf()), "kept = 4\n");

  // The object is shared by name: asking for read-write opens it for writing.
  EXPECT_EQ(Open(), repository);
  // The same pointer that refused this write now accepts it. Access is raised in place, so
  // everyone who already holds the object can write too.
  EXPECT_EQ(repository->WriteSetting("kept", &value, 1), S_OK);
}

// Goes through bad key names, a null key, null data and counts of zero and below, then shows that
// none of them left an entry or a file.
TEST_F(SettingsTest, BadWritesAreRefusedAndStoreNothing) {
  NUVSettingRepository* repository = Open();
  const float value = 1.0f;
  EXPECT_EQ(repository->WriteSetting("bad-key", &value, 1), E_FAIL);
  EXPECT_EQ(repository->WriteSetting("bad.key", &value, 1), E_FAIL);
  EXPECT_EQ(repository->WriteSetting("", &value, 1), E_FAIL);
  EXPECT_EQ(repository->WriteSetting(nullptr, &value, 1), E_FAIL);
  // The cast picks the float overload; a bare nullptr would fit the int overload just as well and
  // not compile.
  EXPECT_EQ(repository->WriteSetting("key", static_cast<const float*>(nullptr), 1), E_FAIL);
  EXPECT_EQ(repository->WriteSetting("key", &value, 0), E_FAIL);
  EXPECT_EQ(repository->WriteSetting("key", &value, -1), E_FAIL);
  float read = 0;
  EXPECT_EQ(repository->ReadSetting("key", &read, 0), E_FAIL);
  EXPECT_EQ(repository->ReadSetting("key", static_cast<float*>(nullptr), 1), E_FAIL);
  // An empty list proves more than the E_FAIL results do: no refused call created the key with
  // missing or partial data.
  EXPECT_TRUE(NUVSettingStore::List(*repository).empty());
  // Nothing changed, so nothing is written.
  EXPECT_EQ(repository->SaveRepository(), S_OK);
  EXPECT_FALSE(Bytes(PathOf()).has_value());
}

TEST_F(SettingsTest, WritesAreReadFromMemoryBeforeAnySave) {
  NUVSettingRepository* repository = Open();
  const float first[] = {1.0f, 2.0f};
  const int second = 7;
  ASSERT_EQ(repository->WriteSetting("key", first, 2), S_OK);
  // Zeroed first, so the 2.0 expected in read[1] has to come from the pending write.
  float read[2] = {};
  EXPECT_EQ(repository->ReadSetting("key", read, 2), S_OK);
  EXPECT_EQ(read[1], 2.0f);
  // A key may change its type; this process's own writes are no damage when read otherwise.
  ASSERT_EQ(repository->WriteSetting("key", &second, 1), S_OK);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(repository->ReadSetting("key", read, 2), E_FAIL);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // The key now holds the single int 7. Asking for two values failed above, while asking for one
  // gives 7.0 as a float and 7 as an int.
  EXPECT_EQ(repository->ReadSetting("key", read, 1), S_OK);
  EXPECT_EQ(read[0], 7.0f);
  int asInt = 0;
  EXPECT_EQ(repository->ReadSetting("key", &asInt, 1), S_OK);
  EXPECT_EQ(asInt, 7);
}

// The optional argument has to match the repository's own name. "Other" is refused and writes
// nothing, and the pending key stays, so the next save with "Test" still creates the file.
TEST_F(SettingsTest, SaveTakesOnlyItsOwnNameOrNone) {
  NUVSettingRepository* repository = Open();
  const int value = 1;
  repository->WriteSetting("key", &value, 1);
  EXPECT_EQ(repository->SaveRepository("Other"), E_FAIL);
  EXPECT_FALSE(Bytes(PathOf()).has_value());
  EXPECT_EQ(repository->SaveRepository("Test"), S_OK);
  EXPECT_TRUE(Bytes(PathOf()).has_value());
}

}  // namespace

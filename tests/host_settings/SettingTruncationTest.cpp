#include <cmath>
#include <cstdint>
#include <map>

#include "FloatBits.h"
#include "HostPlatform/settings/NUVSettingFile.h"
#include "NUVRbaTurntableAnimator.h"
#include "SettingsFixture.h"

namespace {

using namespace std::string_view_literals;

bool IsDamagedCopy(const std::string& name) {
  return name.find(".toml.damaged-") != std::string::npos;
}

// A file cut at any byte keeps the keys of its whole lines and gives the default of every key
// after the cut. The cut line is read as it stands when it parses (a hand-edited file need not
// end with a line end), and is damage otherwise: reported once and set aside with its bytes.
// Writing the file through a save makes it exactly what the platform writes.
TEST_F(SettingsTest, FileCutAtEveryByteKeepsTheKeysOfItsWholeLines) {
  NUVSettingRepository* repository = Open();
  const float angle = 90.5f, duration = 12.25f, big = 1e20f;
  const float pair[2] = {0.125f, -3.0f};
  const int clockwise = 1, ambience = 17, negative = -123456;
  repository->WriteSetting("TurntableAngleValue", &angle, 1);
  repository->WriteSetting("TurntableDurationValue", &duration, 1);
  repository->WriteSetting("TurntableClockwiseValue", &clockwise, 1);
  repository->WriteSetting("TurntableAmbienceLinked", &ambience, 1);
  repository->WriteSetting("Big", &big, 1);
  repository->WriteSetting("Pair", pair, 2);
  repository->WriteSetting("Negative", &negative, 1);
  ASSERT_EQ(repository->SaveRepository(), S_OK);
  const std::string whole = Bytes(PathOf()).value_or("");
  ASSERT_FALSE(whole.empty());

  // Where each key's line begins and ends, line end included.
  std::map<std::string, std::pair<size_t, size_t>> lines;
  for (size_t start = 0; start < whole.size();) {
    const size_t end = whole.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    lines[whole.substr(start, whole.find(" = ", start) - start)] = {start, end + 1};
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 7u) << whole;

  // The key's line is whole: its value; it begins at or after the cut: the default; it is cut:
  // not checked here, as the cut line reads as whatever it says.
  const auto readsLike = [&](size_t cut, const std::string& key, auto kept, auto fallback,
                             int count, NUVSettingRepository* reader) {
    const auto [begin, end] = lines.at(key);
    if (begin < cut && cut < end) return true;
    std::vector<decltype(kept)> read(static_cast<size_t>(count), fallback);
    reader->ReadSetting(key.c_str(), read.data(), count);
    for (const auto value : read)
      if (value != (end <= cut ? kept : fallback)) return false;
    return true;
  };

  int readAsTheyStand = 0;  // cuts inside a line that parse
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE("cut at byte " + std::to_string(cut) + ": \"" + whole.substr(0, cut) + "\"");
    for (const std::string& name : Entries())
      if (IsDamagedCopy(name)) std::filesystem::remove(dir_ + "/" + name);
    Put(PathOf(), std::string_view(whole).substr(0, cut));

    ::testing::internal::CaptureStderr();
    NUVSettingRepository* reader = Reopen();
    const std::vector<std::string> report = Lines(::testing::internal::GetCapturedStderr());
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(readsLike(cut, "TurntableAngleValue", angle, 360.0f, 1, reader));
    EXPECT_TRUE(readsLike(cut, "TurntableDurationValue", duration, 10.0f, 1, reader));
    EXPECT_TRUE(readsLike(cut, "TurntableClockwiseValue", clockwise, 0, 1, reader));
    EXPECT_TRUE(readsLike(cut, "TurntableAmbienceLinked", ambience, 0, 1, reader));
    EXPECT_TRUE(readsLike(cut, "Big", big, -1.0f, 1, reader));
    EXPECT_TRUE(readsLike(cut, "Negative", negative, 0, 1, reader));
    EXPECT_TRUE(readsLike(cut, "Pair", pair[0], -1.0f, 1, reader));

    std::vector<std::string> copies;
    for (const std::string& name : Entries())
      if (IsDamagedCopy(name)) copies.push_back(name);
    const bool atLineEnd = cut == 0 || whole[cut - 1] == '\n';
    if (report.empty()) {
      EXPECT_TRUE(copies.empty());
      EXPECT_EQ(Bytes(PathOf()), whole.substr(0, cut));
      readAsTheyStand += !atLineEnd;
    } else {
      EXPECT_FALSE(atLineEnd) << report[0];
      ASSERT_EQ(report.size(), 1u);
      EXPECT_EQ(report[0].rfind(PathOf() + ":", 0), 0u) << report[0];
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_EQ(Bytes(dir_ + "/" + copies[0]), whole.substr(0, cut));
    }
  }
  EXPECT_GT(readAsTheyStand, 0);

  // A line cut inside its number is still a number: it reads as that number.
  Put(PathOf(), whole.substr(0, lines.at("TurntableAngleValue").second - 3));
  ::testing::internal::CaptureStderr();
  float read = -1.0f;
  Reopen()->ReadSetting("TurntableAngleValue", &read, 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(read, 90.0f);
}

TEST_F(SettingsTest, SaveOverADamagedFileKeepsItsWholeLines) {
  Put(PathOf(), "kept = 1\nalso = 2.5\ntorn = [12");
  ::testing::internal::CaptureStderr();
  NUVSettingRepository* repository = Open();
  const int value = 3;
  repository->WriteSetting("added", &value, 1);
  EXPECT_EQ(repository->SaveRepository(), S_OK);
  const std::vector<std::string> report = Lines(::testing::internal::GetCapturedStderr());
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0].rfind(PathOf() + ":3:", 0), 0u) << report[0];
  EXPECT_EQ(Bytes(PathOf()), "added = 3\nalso = 2.5\nkept = 1\n");
}

// Inputs that a damaged, hand-edited or hostile file may hold, as the turntable reads them:
// the process never fails, the good keys are kept and every other key takes its default
// (angle 360, duration 10, mode 0, counter-clockwise).
const struct DamagedInput {
  const char* name;
  std::string bytes;
  bool damaged;  // reported and set aside
  float angle;
  float duration;
  int ambience;
} damagedInputs[] = {
    {"Empty", "", false, 360.0f, 10.0f, 0},
    {"OnlyNulBytes", std::string(16, '\0'), true, 360.0f, 10.0f, 0},
    {"NulBytesAfterGoodKeys",
     "TurntableAngleValue = 90.0\nTurntableAmbienceLinked = 1\n" + std::string(3, '\0') + "\n",
     true, 90.0f, 10.0f, 1},
    {"NulInsideAKey", std::string("TurntableAngle\0Value = 90.0\n", 28), true, 360.0f, 10.0f, 0},
    {"ByteOrderMark", "\xEF\xBB\xBFTurntableAngleValue = 90.0\n", false, 90.0f, 10.0f, 0},
    {"ByteOrderMarkTwice", "\xEF\xBB\xBF\xEF\xBB\xBFTurntableAngleValue = 90.0\n", true, 360.0f,
     10.0f, 0},
    {"ByteOrderMarkLater", "TurntableAngleValue = 90.0\n\xEF\xBB\xBFTurntableDurationValue = 5.0\n",
     true, 90.0f, 10.0f, 0},
    {"DuplicateKeyKeepsTheFirst",
     "TurntableAngleValue = 90.0\nTurntableDurationValue = 5.0\nTurntableAngleValue = 45.0\n", true,
     90.0f, 5.0f, 0},
    {"DuplicateKeyOfAnotherKind",
     "TurntableDurationValue = 5.0\nTurntableDurationValue = \"five\"\n", true, 360.0f, 5.0f, 0},
    {"KeyAsTableAndValue", "TurntableAngleValue = 90.0\n[TurntableAngleValue]\nx = 1\n", true,
     90.0f, 10.0f, 0},
    {"HugeFloat", "TurntableAngleValue = 1e300\nTurntableDurationValue = 5.0\n", true, 360.0f, 5.0f,
     0},
    {"FloatBeyondDouble", "TurntableDurationValue = 5.0\nTurntableAngleValue = 1e400\n", true,
     360.0f, 5.0f, 0},
    {"HugeInteger", "TurntableAmbienceLinked = 9223372036854775807\nTurntableAngleValue = 7.0\n",
     true, 7.0f, 10.0f, 0},
    {"IntegerBeyond64Bits",
     "TurntableAngleValue = 7.0\nTurntableAmbienceLinked = 99999999999999999999\n", true, 7.0f,
     10.0f, 0},
    {"NumberTooLongToRead",
     "TurntableAngleValue = 7.0\nTurntableDurationValue = 1" + std::string(300, '0') + ".0\n", true,
     7.0f, 10.0f, 0},
    {"HugeString",
     "Note = \"" + std::string((1 << 20) - 512, 'x') + "\"\nTurntableDurationValue = 5.0\n", false,
     360.0f, 5.0f, 0},
    {"HugeArray",
     "TurntableAngleValue = [" +
         [] {
           std::string items;
           for (int i = 0; i < 100000; ++i) items += "45.0, ";
           return items;
         }() +
         "1.0]\n",
     false, 45.0f, 10.0f, 0},
    {"NaN",
     "TurntableAngleValue = nan\nTurntableDurationValue = -nan\nTurntableAmbienceLinked = 2\n",
     false, 360.0f, 10.0f, 2},
    {"Infinities", "TurntableAngleValue = +inf\nTurntableDurationValue = -inf\n", false, 360.0f,
     10.0f, 0},
    {"InfinityDuration", "TurntableAngleValue = 30.0\nTurntableDurationValue = inf\n", false, 30.0f,
     10.0f, 0},
    {"ZeroAndNegativeDuration", "TurntableDurationValue = -0.0\n", false, 360.0f, 10.0f, 0},
    {"NaNAsInteger", "TurntableAmbienceLinked = nan\nTurntableAngleValue = 20.0\n", true, 20.0f,
     10.0f, 0},
    // An integer for a float reads as that number; a value of another kind is damage and the
    // key takes its default, the others keep theirs.
    {"IntegerAngle", "TurntableAngleValue = 45\nTurntableDurationValue = 5\n", false, 45.0f, 5.0f,
     0},
    {"StringAngle", "TurntableAngleValue = \"45\"\nTurntableDurationValue = 5.0\n", true, 360.0f,
     5.0f, 0},
    {"TableDuration", "TurntableAngleValue = 30.0\n[TurntableDurationValue]\nx = 1\n", true, 30.0f,
     10.0f, 0},
    {"DateAmbience", "TurntableAmbienceLinked = 2024-05-01\nTurntableAngleValue = 30.0\n", true,
     30.0f, 10.0f, 0},
    {"DeepDottedKey",
     "TurntableAngleValue = 20.0\n" +
         [] {
           std::string key;
           for (int i = 0; i < 100000; ++i) key += "a.";
           return key;
         }() +
         "b = 1\n",
     true, 20.0f, 10.0f, 0},
    {"DeepTableHeader",
     "TurntableAngleValue = 20.0\n[" +
         [] {
           std::string key;
           for (int i = 0; i < 100000; ++i) key += "a.";
           return key;
         }() +
         "b]\n",
     true, 20.0f, 10.0f, 0},
    {"DeepInlineTables", "TurntableAngleValue = 20.0\nx = " + std::string(100000, '{') + "\n", true,
     20.0f, 10.0f, 0},
    {"DeepArrays", "TurntableAngleValue = 20.0\nx = " + std::string(100000, '[') + "\n", true,
     20.0f, 10.0f, 0},
    {"UnterminatedMultiLineString",
     "TurntableAngleValue = 20.0\nx = \"\"\"\nTurntableDurationValue = 5.0\n", true, 20.0f, 10.0f,
     0},
};

class DamagedInputTest : public SettingsTest, public ::testing::WithParamInterface<DamagedInput> {};

TEST_P(DamagedInputTest, TurntableKeepsTheGoodKeysAndDefaultsTheRest) {
  const DamagedInput& c = GetParam();
  const std::string path = PathOf("RenderingOptionsSettings");
  Put(path, c.bytes);

  ::testing::internal::CaptureStderr();
  NUVRbaTurntableAnimator* animator = new NUVRbaTurntableAnimator;
  const std::vector<std::string> report = Lines(::testing::internal::GetCapturedStderr());
  EXPECT_EQ(nuvtest::BitsOf(animator->signedAngle), nuvtest::BitsOf(c.angle))
      << animator->signedAngle;
  EXPECT_EQ(nuvtest::BitsOf(animator->duration), nuvtest::BitsOf(c.duration)) << animator->duration;
  EXPECT_EQ(animator->ambienceLinked, c.ambience);
  if (c.damaged) {
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(report[0].rfind(path + ":", 0), 0u) << report[0].substr(0, 200);
  } else {
    EXPECT_TRUE(report.empty()) << report[0].substr(0, 200);
  }

  // The next save writes a sound file that a new process reads back the same.
  ::testing::internal::CaptureStderr();
  animator->Stop();
  animator->Release();
  nuvtest::ForgetRepositories();
  NUVRbaTurntableAnimator* again = new NUVRbaTurntableAnimator;
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(again->signedAngle, c.angle);
  EXPECT_EQ(again->duration, c.duration);
  EXPECT_EQ(again->ambienceLinked, c.ambience);
  again->Release();
}

INSTANTIATE_TEST_SUITE_P(Settings, DamagedInputTest, ::testing::ValuesIn(damagedInputs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Values of other kinds that a save carries over read back as they were.
TEST_F(SettingsTest, StringBeginningWithALineEndSurvivesASave) {
  Put(PathOf(), "text = \"\"\"\n\nsecond line\"\"\"\n");
  NUVSettingRepository* repository = Open();
  const int value = 1;
  repository->WriteSetting("added", &value, 1);
  ASSERT_EQ(repository->SaveRepository(), S_OK);

  toml::table saved;
  std::string error;
  ASSERT_TRUE(NUVSettingFile::Parse(Bytes(PathOf()).value_or(""), PathOf(), saved, error)) << error;
  EXPECT_EQ(saved["text"].value_or(std::string()), "\nsecond line");
}

}  // namespace

/*
 * Checks the two things a caller can ask of the settings store without reading single keys: the
 * list of stored values and the place where files live. The list tests turn each listing into one
 * string, so order, type and value are compared together, before and after a save. The directory
 * tests set environment variables case by case, with the fixture saving them beforehand and
 * restoring them afterwards.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "SettingsFixture.h"

namespace {

using Order = NUVSettingStore::Order;

// Gives each value as key, type letter and numbers, closed by a semicolon: alpha = [1, 2] becomes
// "alpha i 1 2;". std::to_string prints floats with six decimals, hence "1.500000" in the expected
// texts.
std::string Describe(const std::vector<NUVSettingStore::StoredValue>& list) {
  std::string text;
  for (const auto& value : list) {
    text += value.key + (value.isFloat ? " f" : " i");
    if (value.isFloat)
      for (const float f : value.floats) (text += ' ') += std::to_string(f);
    else
      for (const int i : value.ints) (text += ' ') += std::to_string(i);
    text += ";";
  }
  return text;
}

TEST_F(SettingsTest, ListGivesReadableKeysInFileOrderOrNameOrder) {
  // Two keys are special: label is a string and is left out of the list, and big, which is 2^32
  // and too large for int, is listed as a float.
  Put(PathOf(), "zeta = 1.5\nalpha = [1, 2]\nlabel = \"s\"\nbig = 4294967296\nbeta = 3\n");
  NUVSettingRepository* repository = Open();
  const float added = 0.5f;
  repository->WriteSetting("added", &added, 1);
  const int changed = 4;
  repository->WriteSetting("beta", &changed, 1);

  // In file order a changed key keeps its place with its new value, and a key that is not in the
  // file yet comes last.
  EXPECT_EQ(Describe(NUVSettingStore::List(*repository, Order::File)),
            "zeta f 1.500000;alpha i 1 2;big f 4294967296.000000;beta i 4;added f 0.500000;");
  EXPECT_EQ(Describe(NUVSettingStore::List(*repository, Order::Name)),
            "added f 0.500000;alpha i 1 2;beta i 4;big f 4294967296.000000;zeta f 1.500000;");

  // After a save the file is in name order, and so is the file order.
  ASSERT_EQ(repository->SaveRepository(), S_OK);
  const std::string afterSave = Describe(NUVSettingStore::List(*repository, Order::File));
  EXPECT_EQ(afterSave,
            "added f 0.500000;alpha i 1 2;beta i 4;big f 4294967296.000000;zeta f 1.500000;");
  // The reopened repository has only the file to go by, which proves that the name order was
  // really written.
  EXPECT_EQ(Describe(NUVSettingStore::List(*Reopen(), Order::File)), afterSave);
}

TEST_F(SettingsTest, FilePathIsTheNameInTheDirectory) {
  EXPECT_EQ(NUVSettingStore::Directory(), dir_);
  EXPECT_EQ(NUVSettingStore::FilePath(*Open("RenderingOptionsSettings")),
            dir_ + "/RenderingOptionsSettings.toml");
}

// The environment's choice of directory, once no override is set.
class SettingsDirectory : public ::testing::Test {
 protected:
  // Remembers unset and empty as different states, since the cases treat both and TearDown has to
  // restore the right one. The override is cleared because it would win over the environment.
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
    nuvtest::SetSettingsDirectory("");
  }
  void TearDown() override {
    // saved_ was filled in the order of kNames, so the same index names the variable and its old
    // value.
    for (size_t i = 0; i < saved_.size(); ++i)
      Set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }
  // Null removes the variable; an empty string leaves it set but empty.
  static void Set(const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  static constexpr const char* kNames[] = {"NUV_SETTINGS_DIR", "XDG_CONFIG_HOME", "HOME"};
  std::vector<std::optional<std::string>> saved_;
};

const struct DirectoryCase {
  const char* name;
  // In this and the next two fields null means that the variable is unset.
  const char* settingsDir;
  const char* configHome;
  const char* home;
  const char* expected;
} directoryCases[] = {
    {"SettingsDirFirst", "/s", "/x", "/h", "/s"},
    {"ThenConfigHome", nullptr, "/x", "/h", "/x/nuvhost"},
    {"EmptySettingsDirIsUnset", "", "/x", "/h", "/x/nuvhost"},
    {"ThenHome", nullptr, nullptr, "/h", "/h/.config/nuvhost"},
    {"RelativeConfigHomeIsIgnored", nullptr, "relative", "/h", "/h/.config/nuvhost"},
    // Null: the account's home folder, as the user database gives it.
    {"RelativeHomeIsIgnored", nullptr, nullptr, "relative/h", nullptr},
    {"EmptyHomeIsUnset", nullptr, nullptr, "", nullptr},
};

class DirectoryChoice : public SettingsDirectory,
                        public ::testing::WithParamInterface<DirectoryCase> {};

// The variables are tried in the order of the setters below, and relative or empty paths are
// passed over. Only NUV_SETTINGS_DIR is used as it stands; the other two get nuvhost or
// .config/nuvhost added.
TEST_P(DirectoryChoice, FollowsTheEnvironment) {
  Set("NUV_SETTINGS_DIR", GetParam().settingsDir);
  Set("XDG_CONFIG_HOME", GetParam().configHome);
  Set("HOME", GetParam().home);
  const passwd* account = getpwuid(getuid());
  // Without a fixed expectation the user database decides, since it does not depend on HOME: an
  // account home of /home/me gives /home/me/.config/nuvhost. With no account or no home the
  // expected directory is empty.
  const std::string expected = GetParam().expected ? GetParam().expected
                               : account && account->pw_dir && *account->pw_dir
                                   ? std::string(account->pw_dir) + "/.config/nuvhost"
                                   : "";
  EXPECT_EQ(NUVSettingStore::Directory(), expected);
  // An override beats all the variables, and clearing it brings the environment's choice back, so
  // the directory is not fixed by the first call.
  nuvtest::SetSettingsDirectory("/override");
  EXPECT_EQ(NUVSettingStore::Directory(), "/override");
  nuvtest::SetSettingsDirectory("");
  EXPECT_EQ(NUVSettingStore::Directory(), expected);
}

INSTANTIATE_TEST_SUITE_P(Settings, DirectoryChoice, ::testing::ValuesIn(directoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

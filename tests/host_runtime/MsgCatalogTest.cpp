/*
 * Checks how message texts are found and filled in: which directory, language and fallback answer,
 * how parameters are put in and how faulty catalogue lines are reported. Most tests write small
 * catalogue files into a temporary directory, choose a language and read the texts back through
 * Build. Directories, language and cache are settings of the whole process, so the fixture sets
 * them before a test and resets them afterwards, while a guard does the same for the environment
 * variables. The last tests read the resources that ship with the program.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/catalog/NUVMsgCatalogHost.h"
#include "NUVMsgCatalog.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

// The std::string is made inside the return expression, while the temporary strings that own the
// characters still exist.
std::string Build(const char* catalog, const char* key,
                  const NUVUnicodeString* parameters = nullptr, int count = 0,
                  const char* fallback = "") {
  return NUVMsgCatalog::BuildMessage(catalog, key, parameters, count, NUVUnicodeString(fallback),
                                     nullptr)
      .ConvertToChar()
      .CastToCharPtr();
}

// Saves the locale and resource variables and gives them back after each test.
class EnvironmentGuard {
 public:
  EnvironmentGuard() {
    // The values are copied, because the pointer from getenv may no longer hold after a later
    // setenv.
    for (const char* name : kNames)
      if (const char* value = std::getenv(name)) saved_[name] = value;
  }
  ~EnvironmentGuard() {
    for (const char* name : kNames) {
      // A name missing from the map was not set before and is removed again. One that was set but
      // empty is in the map and comes back as empty.
      const auto found = saved_.find(name);
      if (found == saved_.end())
        unsetenv(name);
      else
        setenv(name, found->second.c_str(), 1);
    }
  }
  // Restores nothing itself: a live guard, such as the fixture's member, has to bring the values
  // back.
  static void ClearAll() {
    for (const char* name : kNames) unsetenv(name);
  }

 private:
  static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG",
                                           "NUV_RESOURCE_PATH"};
  std::map<std::string, std::string> saved_;
};

class MsgCatalogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // If this fails, the rest of SetUp and the test body are skipped, but TearDown still runs.
    ASSERT_TRUE(temp_.Make("nuvcatalog")) << temp_.Error();
    dir_ = temp_.Path();
    NUVMsgCatalogHost::SetResourceDirectories({dir_.string()});
    // Without this, a catalogue read by an earlier test could answer for a file of the same name
    // written by this one.
    NUVMsgCatalogHost::ClearCache();
  }
  void TearDown() override {
    NUVMsgCatalogHost::SetResourceDirectories({});
    NUVMsgCatalogHost::SetLanguage("");
    NUVMsgCatalogHost::ClearCache();
    temp_.Remove();
  }
  // Returns the path because the parser's reports begin with it.
  std::string Write(const std::string& language, const std::string& catalog,
                    const std::string& content) {
    std::string path = NUVMsgCatalogHost::FilePath(dir_.string(), language, catalog);
    fs::create_directories(fs::path(path).parent_path());
    // The stream is a temporary and closes at the end of this statement, so the content is in the
    // file before a catalogue is read.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // Built together with the fixture, before SetUp and the test body, so it saves the values the
  // program started with.
  EnvironmentGuard environment_;
  nuvtestsupport::TempDir temp_;
  fs::path dir_;
};

TEST_F(MsgCatalogTest, UsesTheLanguageThenEnglishThenTheDefault) {
  Write("en", "Cat", "Greeting = \"Hello /P1\";\nOnly = \"English only\";\n");
  Write("fr", "Cat", "Greeting = \"Bonjour /P1\";\n");
  const NUVUnicodeString name("Ana");
  // The territory and encoding are dropped, so this reads the "fr" file.
  NUVMsgCatalogHost::SetLanguage("fr_FR.UTF-8");
  EXPECT_EQ(Build("Cat", "Greeting", &name, 1), "Bonjour Ana");
  // The French file exists but lacks this key: the fallback to English works per key, not per
  // file.
  EXPECT_EQ(Build("Cat", "Only"), "English only");
  EXPECT_EQ(Build("Cat", "Missing", nullptr, 0, "the default"), "the default");
  EXPECT_EQ(Build("Cat", "Missing"), "");
  EXPECT_EQ(Build("NoSuchCatalogue", "Greeting", nullptr, 0, "d"), "d");
  // There is no German file, so English answers. The change takes effect without clearing the
  // cache.
  NUVMsgCatalogHost::SetLanguage("de");
  EXPECT_EQ(Build("Cat", "Greeting", &name, 1), "Hello Ana");
}

TEST_F(MsgCatalogTest, LaterDirectoriesAnswerWhatEarlierOnesLack) {
  Write("en", "Cat", "A = \"first a\";\n");
  const fs::path second = dir_ / "second";
  const std::string path = NUVMsgCatalogHost::FilePath(second.string(), "en", "Cat");
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "A = \"second a\";\nB = \"second b\";\n";
  // The order of the list is the order of search. A is in both files and comes from the first; B
  // is in the second alone.
  NUVMsgCatalogHost::SetResourceDirectories({dir_.string(), second.string()});
  NUVMsgCatalogHost::SetLanguage("en");
  EXPECT_EQ(Build("Cat", "A"), "first a");
  EXPECT_EQ(Build("Cat", "B"), "second b");
}

TEST_F(MsgCatalogTest, SubstitutesParametersInOnePass) {
  Write("en", "Cat",
        "Two = \"/P1 and /P2\";\nBeyond = \"/P1, /P3 and /P10\";\nPlain = \"no /Px here/P\";\n");
  NUVMsgCatalogHost::SetLanguage("en");
  // The first value contains "/P2" itself. Since the text is gone through once, "/P1 and /P2"
  // becomes "one /P2 and two"; a second pass would wrongly turn the inserted "/P2" into "two".
  const NUVUnicodeString two[] = {"one /P2", "two"};
  const struct {
    const char* name;
    const char* key;
    const NUVUnicodeString* parameters;
    // May differ from the array's length. With a count of 1, "/P3" and "/P10" stay as written, and
    // "/P10" is not taken for "/P1" followed by a 0. A null array or a negative count leaves the
    // text unchanged.
    int count;
    const char* fallback;
    const char* expected;
  } data[] = {
      {"both", "Two", two, 2, "", "one /P2 and two"},
      {"beyond the count", "Beyond", two, 1, "", "one /P2, /P3 and /P10"},
      {"no parameters given", "Two", nullptr, 2, "", "/P1 and /P2"},
      {"negative count", "Two", two, -1, "", "/P1 and /P2"},
      {"not a parameter", "Plain", two, 2, "", "no /Px here/P"},
      {"in the default", "Missing", two, 2, "got /P2", "got two"},
  };
  for (const auto& c : data)
    EXPECT_EQ(Build("Cat", c.key, c.parameters, c.count, c.fallback), c.expected) << c.name;
}

TEST_F(MsgCatalogTest, MalformedLinesAreReportedOnceAndSkipped) {
  const std::string path = Write("en", "Cat",
                                 "# comment\n"
                                 "NoEquals \"x\";\n"
                                 "Unterminated = \"x;\n"
                                 "Good = \"ok\";   # trailing comment\n"
                                 "Dup = \"first\";\n"
                                 "Dup = \"second\";\n"
                                 "Escapes = \"a\\\"b\\\\c\\nd\\te\";\n"
                                 "Junk = \"x\"; more\n"
                                 "BadEscape = \"\\q\";\n"
                                 "NoSemicolon = \"x\"\n"
                                 "   \n"
                                 "= \"no key\";\n");
  NUVMsgCatalogHost::SetLanguage("en");
  ::testing::internal::CaptureStderr();
  // The first lookup reads the file, so the reports of all its faulty lines arrive here, even
  // though the key asked for is fine.
  EXPECT_EQ(Build("Cat", "Good"), "ok");
  const std::string report = ::testing::internal::GetCapturedStderr();
  for (const int line : {2, 3, 6, 8, 9, 10, 12})
    EXPECT_NE(report.find(path + ":" + std::to_string(line) + ": "), std::string::npos)
        << "line " << line << " in:\n"
        << report;
  for (const int line : {1, 4, 5, 7, 11})
    EXPECT_EQ(report.find(path + ":" + std::to_string(line) + ": "), std::string::npos)
        << "line " << line;
  EXPECT_EQ(Build("Cat", "Dup"), "first");
  // The file holds backslash sequences for quote, backslash, newline and tab, and each comes back
  // as the single character.
  EXPECT_EQ(Build("Cat", "Escapes"), "a\"b\\c\nd\te");
  for (const char* skipped : {"NoEquals", "Unterminated", "Junk", "BadEscape", "NoSemicolon"})
    EXPECT_EQ(Build("Cat", skipped, nullptr, 0, "default"), "default") << skipped;

  ::testing::internal::CaptureStderr();
  // The parsed file is kept, so neither a found nor a missing key makes it report again.
  Build("Cat", "Good");
  Build("Cat", "Missing");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "reported once";
}

TEST_F(MsgCatalogTest, CatalogueNamesThatAreNotPlainFileNamesGiveTheDefault) {
  Write("en", "Cat", "Key = \"found\";\n");
  fs::create_directories(dir_ / "msg" / "en" / "sub");
  // This file really exists, and so does the one that "../en/Cat" would lead to. The default below
  // therefore comes from refusing the name, not from a missing file.
  std::ofstream(dir_ / "msg" / "en" / "sub" / "Cat.msg") << "Key = \"below\";\n";
  NUVMsgCatalogHost::SetLanguage("en");
  // Shows first that the key can be found, so that the defaults after it mean something.
  EXPECT_EQ(Build("Cat", "Key"), "found");
  for (const char* name : {"../en/Cat", "sub/Cat", "", ".Cat", "Cat\n"})
    EXPECT_EQ(Build(name, "Key", nullptr, 0, "default"), "default") << name;
  EXPECT_EQ(Build(nullptr, "Key", nullptr, 0, "default"), "default");
  EXPECT_EQ(Build("Cat", nullptr, nullptr, 0, "default"), "default");
}

TEST_F(MsgCatalogTest, LanguageComesFromTheLocaleVariablesInOrder) {
  const struct {
    const char* value;
    const char* expected;
  } data[] = {
      {"fr_FR.UTF-8", "fr"}, {"de", "de"}, {"EN_us", "en"}, {"C", "en"},  {"C.UTF-8", "en"},
      {"POSIX", "en"},       {"", "en"},   {"x", "en"},     {"1a", "en"}, {"pt_BR@x", "pt"},
  };
  // A usable value gives its leading letters in lower case: "EN_us" becomes "en" and "pt_BR@x"
  // becomes "pt". "C" and "POSIX" name no language, "x" is too short and "1a" starts with a digit,
  // so these give "en".
  for (const auto& c : data)
    EXPECT_EQ(NUVMsgCatalogHost::LanguageOf(c.value), c.expected) << c.value;
  EXPECT_EQ(NUVMsgCatalogHost::LanguageOf(nullptr), "en");

  EnvironmentGuard::ClearAll();
  EXPECT_EQ(NUVMsgCatalogHost::Language(), "en");
  // From here on each step sets a stronger variable and leaves the weaker ones in place, so a
  // changed answer proves the rank: LANG, LC_MESSAGES, LC_ALL, LANGUAGE.
  setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(NUVMsgCatalogHost::Language(), "de");
  setenv("LC_MESSAGES", "it_IT", 1);
  EXPECT_EQ(NUVMsgCatalogHost::Language(), "it");
  setenv("LC_ALL", "", 1);  // set but empty: skipped
  EXPECT_EQ(NUVMsgCatalogHost::Language(), "it");
  // Unlike the empty value, "C" counts as a choice: it beats LC_MESSAGES and leads to English.
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(NUVMsgCatalogHost::Language(), "en");
  // LANGUAGE may hold a list separated by colons; its first entry is taken.
  setenv("LANGUAGE", "fr:de", 1);
  EXPECT_EQ(NUVMsgCatalogHost::Language(), "fr");
  NUVMsgCatalogHost::SetLanguage("es_ES");
  EXPECT_EQ(NUVMsgCatalogHost::Language(), "es") << "the host's choice comes first";
}

TEST_F(MsgCatalogTest, DirectoriesComeFromTheHostThenTheEnvironmentThenTheDefault) {
  EnvironmentGuard::ClearAll();
  EXPECT_EQ(NUVMsgCatalogHost::ResourceDirectories(), std::vector<std::string>{dir_.string()});
  // An empty list withdraws the host's choice, and with no variable set the built-in directory is
  // used.
  NUVMsgCatalogHost::SetResourceDirectories({});
  EXPECT_EQ(NUVMsgCatalogHost::ResourceDirectories(),
            std::vector<std::string>{NUV_TEST_RESOURCE_DIR});
  // Empty pieces between or after the colons are dropped, which leaves "/a" and "/b".
  setenv("NUV_RESOURCE_PATH", "/a::/b:", 1);
  EXPECT_EQ(NUVMsgCatalogHost::ResourceDirectories(), (std::vector<std::string>{"/a", "/b"}));
  // Has empty pieces only, so it counts as naming no directory and the built-in one is used again.
  setenv("NUV_RESOURCE_PATH", ":", 1);
  EXPECT_EQ(NUVMsgCatalogHost::ResourceDirectories(),
            std::vector<std::string>{NUV_TEST_RESOURCE_DIR});

  Write("en", "Cat", "Key = \"from the environment\";\n");
  // The host's list is still empty here, so this lookup of a real file can succeed only through
  // the variable.
  setenv("NUV_RESOURCE_PATH", dir_.c_str(), 1);
  NUVMsgCatalogHost::SetLanguage("en");
  EXPECT_EQ(Build("Cat", "Key"), "from the environment");
}

TEST_F(MsgCatalogTest, ShippedSceneCatalogueHasTheTurntableTexts) {
  // Takes away the temporary directory set by SetUp; with the variables cleared too, the built-in
  // resource directory is the one searched.
  NUVMsgCatalogHost::SetResourceDirectories({});
  EnvironmentGuard::ClearAll();
  ::testing::internal::CaptureStderr();
  NUVMsgCatalogHost::SetLanguage("en");
  EXPECT_EQ(Build("NUVRscScene", "TurntablePanelTitle"), "Turntable");
  EXPECT_EQ(Build("NUVRscScene", "TurntableTooltip"),
            "Turns the camera around the point it looks at");
  EXPECT_EQ(Build("NUVRscScene", "TurntableSettingsPanelTitle"), "Turntable settings");
  NUVMsgCatalogHost::SetLanguage("fr");
  EXPECT_EQ(Build("NUVRscScene", "TurntablePanelTitle"), "Plateau tournant");
  // The two escaped bytes are the UTF-8 form of the accented e, so the text must come through the
  // conversion to char as UTF-8.
  EXPECT_EQ(Build("NUVRscScene", "TurntableSettingsPanelTitle"),
            "R\xc3\xa9glages du plateau tournant");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the shipped files parse cleanly";
}

TEST(ResourceTest, TurntableIconIsA64By64Png) {
  std::ifstream in(std::string(NUV_TEST_RESOURCE_DIR) + "/NUVRbaTurntable_64x64.png",
                   std::ios::binary);
  ASSERT_TRUE(in);
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The 8-byte signature and the IHDR chunk, with 4 bytes of length, 4 of type, 13 of data and 4
  // of checksum, make 33 bytes. A longer file makes all the reads below stay inside it.
  ASSERT_GT(bytes.size(), 33u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(bytes.substr(12, 4), "IHDR");
  // PNG stores its numbers with the highest byte first, so the bytes 0, 0, 0, 64 give 64. The
  // casts are needed because char may be signed, and a byte from 0x80 up would otherwise spread
  // its sign over the higher bits.
  const auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 24) |
           (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) |
           static_cast<unsigned char>(bytes[at + 3]);
  };
  // The IHDR data begins at offset 16 with the width, followed by the height at offset 20.
  EXPECT_EQ(be32(16), 64u);
  EXPECT_EQ(be32(20), 64u);
}

}  // namespace

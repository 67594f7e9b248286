#include <fcntl.h>
#include <poll.h>

#include "HostPlatform/settings/NUVSettingFile.h"
#include "SettingsFixture.h"

namespace {

using namespace std::string_view_literals;

std::vector<std::string> DamagedCopies(const std::vector<std::string>& entries) {
  std::vector<std::string> copies;
  for (const std::string& name : entries)
    if (name.rfind("Test.toml.damaged-", 0) == 0) copies.push_back(name);
  return copies;
}

const struct DamageCase {
  const char* name;
  std::string_view bytes;
  const char* where;  // ":line:column:" of the report
  int key;            // what "key" reads: kept from the lines before the damage, or -1
} damageCases[] = {
    {"Garbage", "@@@ this is not toml\n"sv, ":1:1:", -1},
    {"Truncated", "key = 1\nother = [1, 2"sv, ":2:", 1},
    {"NulBytes", "key = 1\n\0\0\0\n"sv, ":2:1:", 1},
    {"NulInsideString", "key = \"a\0b\"\n"sv, ":1:", -1},
    {"InvalidUtf8", "key = 1\nname = \"\xff\xfe\"\n"sv, ":2:", 1},
    {"InvalidUtf8InComment", "# \xc3\n"sv, ":1:", -1},
    {"DuplicateKey", "key = 1\nkey = 2\n"sv, ":2:", 1},
    {"IntegerBeyond64Bits", "key = 99999999999999999999\n"sv, ":1:", -1},
};

class DamagedFile : public SettingsTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedFile, IsSetAsideOnceReportedAndKeepsTheLinesBeforeTheDamage) {
  const DamageCase& c = GetParam();
  Put(PathOf(), c.bytes);

  ::testing::internal::CaptureStderr();
  NUVSettingRepository* repository = Open();
  const std::vector<std::string> report = Lines(::testing::internal::GetCapturedStderr());
  ASSERT_NE(repository, nullptr);
  EXPECT_EQ(ReadInt(repository, "key"), c.key);
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0].rfind(PathOf() + c.where, 0), 0u) << report[0];

  const std::vector<std::string> copies = DamagedCopies(Entries());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_NE(report[0].find(copies[0]), std::string::npos) << report[0];
  EXPECT_EQ(Bytes(dir_ + "/" + copies[0]), std::string(c.bytes));
  // What was kept is the file now, empty when nothing was: the file never disappears, so that
  // another process starting meanwhile never reads no file and saves defaults over it.
  EXPECT_EQ(Bytes(PathOf()), c.key == -1 ? "" : "key = " + std::to_string(c.key) + "\n");

  // Set aside, the damage is not met again; a save starts a fresh file.
  ::testing::internal::CaptureStderr();
  repository = Reopen();
  const int value = 7;
  repository->WriteSetting("key", &value, 1);
  EXPECT_EQ(repository->SaveRepository(), S_OK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ReadInt(Reopen(), "key"), 7);
  EXPECT_EQ(Bytes(dir_ + "/" + copies[0]), std::string(c.bytes));
}

INSTANTIATE_TEST_SUITE_P(Settings, DamagedFile, ::testing::ValuesIn(damageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What parses is not damage, whatever kinds of values it holds.
const struct SoundCase {
  const char* name;
  std::string_view bytes;
  int key;
} soundCases[] = {
    {"Empty", ""sv, -1},
    {"OnlyComments", "# nothing yet\n\n"sv, -1},
    {"ByteOrderMark",
     "\xEF\xBB\xBF"
     "key = 3\n"sv,
     3},
    {"CarriageReturns", "key = 4\r\n"sv, 4},
    // Values nobody reads may be of any kind.
    {"OtherKinds", "name = \"text\"\nflag = true\n[table]\nkey = 1\n"sv, -1},
    // As many editors save a file: no line end after the last line.
    {"NoLineEndAtTheEnd", "other = 1.5\nkey = 90"sv, 90},
    {"NoLineEndAfterAComment", "key = 6\n# last"sv, 6},
    {"NoLineEndAfterAMultiLineArray", "other = [\n  1,\n  2]\nkey = [7, 8]"sv, 7},
};

class SoundFile : public SettingsTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(SoundFile, IsReadInPlace) {
  Put(PathOf(), GetParam().bytes);
  ::testing::internal::CaptureStderr();
  NUVSettingRepository* repository = Open();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ReadInt(repository, "key"), GetParam().key);
  EXPECT_TRUE(DamagedCopies(Entries()).empty());
  EXPECT_EQ(Bytes(PathOf()), std::string(GetParam().bytes));
}

INSTANTIATE_TEST_SUITE_P(Settings, SoundFile, ::testing::ValuesIn(soundCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What a damaged file keeps: the keys of the longest run of whole lines at its start that
// parses, whatever multi-line values lie before or inside the damage.
std::string Keys(const std::string& prefix, int from, int to) {
  std::string lines;
  for (int i = from; i <= to; ++i)
    lines += prefix + std::to_string(i) + " = " + std::to_string(i) + "\n";
  return lines;
}

const struct SalvageCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> kept;  // keys, sorted
} salvageCases[] = {
    // 29 keys, a multi-line array on lines 30 to 40, 4 more keys, then a multi-line string
    // that never ends: the first 44 lines parse.
    {"ArrayBeforeAnUnendedString",
     Keys("k", 1, 29) + "list = [\n" + Keys("# item ", 1, 9) + "]\n" + Keys("m", 1, 4) +
         "text = \"\"\"\n" + Keys("n", 1, 15),
     [] {
       std::vector<std::string> keys{"list"};
       for (int i = 1; i <= 29; ++i) keys.push_back("k" + std::to_string(i));
       for (int i = 1; i <= 4; ++i) keys.push_back("m" + std::to_string(i));
       std::sort(keys.begin(), keys.end());
       return keys;
     }()},
    {"InsideAMultiLineArray", "a = 1\nlist = [\n  1,\n  2,\n@@@\n]\nb = 2\n", {"a"}},
    {"AfterAMultiLineString", "a = \"\"\"\nx = [\n\"\"\"\nb = 2\nb = 3\n", {"a", "b"}},
    {"InsideAMultiLineInlineArrayOfTables",
     "a = 1\nt = [\n  { x = 1 },\n  { x = 2 },\n  { x = = },\n]\n",
     {"a"}},
    {"TableHeadersBefore", "a = 1\n[t]\nx = 1\n[u]\ny = [\n1]\n[t]\nz = 1\n", {"a", "t", "u"}},
    {"FirstLine", "@@@\na = 1\n", {}},
    {"LastLineWithoutItsEnd", "a = 1\nb = [1,\n2]\nc = \"open", {"a", "b"}},
};

class Salvage : public ::testing::TestWithParam<SalvageCase> {};

TEST_P(Salvage, KeepsTheLongestRunOfWholeLinesThatParses) {
  const toml::table kept = NUVSettingFile::Salvage(GetParam().bytes, "test.toml");
  std::vector<std::string> keys;
  for (const auto& [key, value] : kept) keys.emplace_back(key.str());
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Settings, Salvage, ::testing::ValuesIn(salvageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Processes starting at once on a damaged file all read what it kept: one of them recovers it
// under the lock, and the file never disappears meanwhile (a process that found no file would
// save its defaults over the kept values), as a watcher opening it all along sees. Each process
// writes back what it read, as the turntable does, and a key of its own.
TEST_F(SettingsTest, ProcessesStartingAtOnceOnADamagedFileAllReadWhatItKept) {
  NUV_SKIP_WITHOUT_PROCESSES();
  constexpr int kTrials = 10;
  constexpr int kProcesses = 8;
  // Many keys, so that writing back the kept part takes a while.
  std::string damaged = "kept = 7\n";
  for (int i = 0; i < 1000; ++i)
    damaged += "k" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  damaged += "torn = [\n";
  int errors[2];
  ASSERT_EQ(pipe(errors), 0);
  ASSERT_EQ(fcntl(errors[0], F_SETFL, O_NONBLOCK), 0);
  std::string reports;
  const std::string path = PathOf();
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    for (const std::string& name : Entries()) std::filesystem::remove(dir_ + "/" + name);
    Put(path, damaged);
    int gate[2], ready[2], stop[2];
    ASSERT_EQ(pipe(gate), 0);
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(stop), 0);
    // Answers how many times it found no file, until the parent closes `stop`.
    const pid_t watcher = Spawn([&] {
      close(stop[1]);
      close(ready[0]);
      close(gate[1]);
      int absent = 0;
      if (write(ready[1], "x", 1) != 1) return 100;
      for (unsigned round = 0;; ++round) {
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd >= 0)
          close(fd);
        else
          absent += errno == ENOENT;
        if (round % 64 == 0) {
          pollfd ended{stop[0], POLLIN, 0};
          if (poll(&ended, 1, 0) == 1) return std::min(absent, 99);
        }
      }
    });
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(stop[0]);
    std::vector<pid_t> children;
    children.reserve(kProcesses);
    for (int p = 0; p < kProcesses; ++p) {
      children.push_back(Spawn([p, &gate, &errors, &stop] {
        close(gate[1]);
        close(stop[1]);
        dup2(errors[1], STDERR_FILENO);
        char byte;
        if (read(gate[0], &byte, 1) != 0) return 3;
        NUVSettingRepository* repository =
            NUVSettingRepository::GetRepository("Test", 0, 1, nullptr);
        const int kept = ReadInt(repository, "kept");
        repository->WriteSetting("kept", &kept, 1);
        const int one = 1;
        repository->WriteSetting(("p" + std::to_string(p)).c_str(), &one, 1);
        if (repository->SaveRepository() != S_OK) return 2;
        return kept == 7 ? 0 : 1;
      }));
    }
    close(gate[0]);
    close(gate[1]);
    for (const pid_t child : children) EXPECT_EQ(Wait(child), 0);
    close(stop[1]);
    EXPECT_EQ(Wait(watcher), 0) << "times the file was missing";
    char buffer[4096];
    for (ssize_t got; (got = read(errors[0], buffer, sizeof buffer)) > 0;)
      reports.append(buffer, static_cast<size_t>(got));

    NUVSettingRepository* repository = Reopen();
    EXPECT_EQ(ReadInt(repository, "kept"), 7);
    EXPECT_EQ(ReadInt(repository, "k999"), 999);
    for (int p = 0; p < kProcesses; ++p)
      EXPECT_EQ(ReadInt(repository, ("p" + std::to_string(p)).c_str()), 1) << p;
    EXPECT_EQ(DamagedCopies(Entries()).size(), 1u);
  }
  close(errors[0]);
  close(errors[1]);
  // One report per trial: only the process that set the file aside tells of it.
  EXPECT_EQ(Lines(reports).size(), size_t{kTrials}) << reports;
}

// A file larger than 1 MiB is damage, set aside whole without being read; up to 1 MiB it is read.
std::string FileOfSize(size_t size) {
  std::string bytes = "key = 5\n#";
  bytes += std::string(size - bytes.size() - 1, 'x');
  return bytes + "\n";
}

uint64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  for (std::string line; std::getline(io, line);)
    if (line.rfind("rchar: ", 0) == 0) return std::stoull(line.substr(7));
  return 0;
}

const struct SizeCase {
  const char* name;
  size_t size;
  bool damaged;
} sizeCases[] = {
    {"AtTheLimit", size_t{1} << 20, false},
    {"OneByteMore", (size_t{1} << 20) + 1, true},
    {"FiftyMiB", size_t{50} << 20, true},
};

class FileSize : public SettingsTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(FileSize, BeyondOneMiBIsDamageSetAsideWholeWithoutBeingRead) {
  const SizeCase& c = GetParam();
  const std::string bytes = FileOfSize(c.size);
  Put(PathOf(), bytes);
  ::testing::internal::CaptureStderr();
  const uint64_t before = BytesReadSoFar();
  NUVSettingRepository* repository = Open();
  const uint64_t read = BytesReadSoFar() - before;
  const std::vector<std::string> report = Lines(::testing::internal::GetCapturedStderr());
  EXPECT_LE(read, c.damaged ? 4096 : c.size + 4096);
  EXPECT_EQ(ReadInt(repository, "key"), c.damaged ? -1 : 5);
  if (!c.damaged) {
    EXPECT_TRUE(report.empty());
    EXPECT_EQ(Entries(), std::vector<std::string>{"Test.toml"});
    return;
  }
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(
      report[0].rfind(PathOf() + ": larger than 1 MiB (" + std::to_string(c.size) + " bytes)", 0),
      0u)
      << report[0];
  const std::vector<std::string> copies = DamagedCopies(Entries());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(Bytes(dir_ + "/" + copies[0]) == bytes);
  EXPECT_EQ(Bytes(PathOf()), "");
}

INSTANTIATE_TEST_SUITE_P(Settings, FileSize, ::testing::ValuesIn(sizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, ValuesOfOtherKindsSurviveASave) {
  Put(PathOf(), "name = \"text\"\nflag = true\nwhen = 2024-01-01\n[table]\nvalue = 1\n");
  NUVSettingRepository* repository = Open();
  const int value = 5;
  repository->WriteSetting("added", &value, 1);
  ASSERT_EQ(repository->SaveRepository(), S_OK);
  const std::string text = Bytes(PathOf()).value_or("");
  EXPECT_NE(text.find("name = \"text\""), std::string::npos) << text;
  EXPECT_NE(text.find("flag = true"), std::string::npos) << text;
  EXPECT_NE(text.find("when = 2024-01-01"), std::string::npos) << text;
  EXPECT_NE(text.find("[table]\nvalue = 1"), std::string::npos) << text;
  EXPECT_NE(text.find("added = 5"), std::string::npos) << text;
}

TEST_F(SettingsTest, LaterDamageDoesNotReplaceAnEarlierDamagedCopy) {
  ::testing::internal::CaptureStderr();
  Put(PathOf(), "first damage = =\n");
  Open();
  Put(PathOf(), "second damage = =\n");
  Reopen();
  Put(PathOf(), "third damage = =\n");
  Reopen();
  const std::vector<std::string> report = Lines(::testing::internal::GetCapturedStderr());
  EXPECT_EQ(report.size(), 3u);

  std::vector<std::string> kept;
  for (const std::string& name : DamagedCopies(Entries()))
    kept.push_back(Bytes(dir_ + "/" + name).value_or(""));
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"first damage = =\n", "second damage = =\n",
                                            "third damage = =\n"}));
}

TEST_F(SettingsTest, DamageFoundWhenSavingIsSetAsideAndTheSaveGoesOn) {
  Put(PathOf(), "key = 1\n");
  NUVSettingRepository* repository = Open();
  Put(PathOf(), "broken =\n");  // another program damages the file meanwhile
  const int value = 2;
  repository->WriteSetting("mine", &value, 1);

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(repository->SaveRepository(), S_OK);
  const std::vector<std::string> report = Lines(::testing::internal::GetCapturedStderr());
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0].rfind(PathOf() + ":1:", 0), 0u) << report[0];
  const std::vector<std::string> copies = DamagedCopies(Entries());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(Bytes(dir_ + "/" + copies[0]), "broken =\n");
  // The saved content is this process's changes over an empty file.
  EXPECT_EQ(Bytes(PathOf()), "mine = 2\n");
  EXPECT_EQ(ReadInt(repository, "key"), -1);
}

TEST_F(SettingsTest, UnreadableFileIsNeitherSetAsideNorOverwritten) {
  // A directory in the file's place cannot be read as a file.
  std::filesystem::create_directory(PathOf());
  ::testing::internal::CaptureStderr();
  NUVSettingRepository* repository = Open();
  const int value = 1;
  repository->WriteSetting("key", &value, 1);
  EXPECT_EQ(repository->SaveRepository(), E_FAIL);
  const std::vector<std::string> report = Lines(::testing::internal::GetCapturedStderr());
  EXPECT_EQ(report.size(), 2u);  // at the load and at the save
  for (const std::string& line : report) EXPECT_EQ(line.rfind(PathOf() + ":", 0), 0u) << line;
  EXPECT_TRUE(std::filesystem::is_directory(PathOf()));
  EXPECT_TRUE(DamagedCopies(Entries()).empty());
}

}  // namespace

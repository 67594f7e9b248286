/*
 * Checks that an output file is written under a temporary name beside its destination and takes
 * the destination's place only on Commit. The calls go in the order Open, Write, Commit, and
 * between them the tests look at the folder, the contents and the modes. They cover the mode of
 * the finished file, two writers of one path, and a destination that turns into a FIFO before
 * Commit.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TempFolder.h"
#include "render/OutputFile.h"

namespace {

using nuvhost::render::OutputFile;

class OutputFiles : public TempFolder {
 protected:
  // A file that cannot be opened reads as empty, which the check before Commit uses when there is
  // no old file.
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }
  static mode_t ModeOf(const std::string& path) {
    // Unlike stat, lstat does not follow a symbolic link. The mask then drops the file type and
    // keeps the permission bits.
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }
};

// A new file gets 0666 less the umask, so 022 gives 0644. A replaced file hands on its mode
// whatever the umask is.
const struct {
  const char* name;
  mode_t existing;  // 0: no file yet
  mode_t umask;
  mode_t expected;
} modeCases[] = {
    {"NewFileUnderUmask022", 0, 022, 0644},
    {"NewFileUnderUmask077", 0, 077, 0600},
    {"NewFileUnderNoUmask", 0, 0, 0666},
    {"ReplacedFileKeeps0640", 0640, 022, 0640},
    {"ReplacedFileKeeps0604EvenUnderUmask077", 0604, 077, 0604},
};

class OutputFileModes : public OutputFiles, public ::testing::WithParamInterface<int> {};

// The file takes its place whole, with the mode of what it replaces; until then it is the
// owner's alone.
TEST_P(OutputFileModes, TakeThePlaceWholeWithTheModeOfTheFileReplaced) {
  const auto& c = modeCases[GetParam()];
  // The umask belongs to the whole process, so the old one is put back after Commit.
  const mode_t savedUmask = ::umask(c.umask);
  const std::string path = PathOf("out.gif");
  if (c.existing != 0) {
    Write("out.gif", "old");
    // Set by chmod because the umask would cut the mode at creation: 0604 under 077 would become
    // 0600.
    ASSERT_EQ(::chmod(path.c_str(), c.existing), 0);
  }
  OutputFile file;
  ASSERT_TRUE(file.Open(path)) << file.Error();
  EXPECT_FALSE(file.Streaming());
  EXPECT_EQ(ModeOf(file.TemporaryPath()), 0600u);
  EXPECT_EQ(std::filesystem::path(file.TemporaryPath()).parent_path(), folder_);
  ASSERT_TRUE(file.Write("new", 3));
  EXPECT_EQ(Read(path), c.existing != 0 ? "old" : "") << "nothing in place before Commit";
  ASSERT_TRUE(file.Commit()) << file.Error();
  ::umask(savedUmask);
  EXPECT_EQ(Read(path), "new");
  EXPECT_EQ(ModeOf(path), c.expected);
  EXPECT_EQ(Names(), std::vector<std::string>{"out.gif"});
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputFileModes,
                         ::testing::Range(0, static_cast<int>(std::size(modeCases))),
                         [](const auto& info) { return std::string(modeCases[info.param].name); });

TEST_F(OutputFiles, TwoWritersOfOneDestinationEachPutAWholeFileInPlace) {
  const std::string path = PathOf("out.gif");
  OutputFile first, second;
  ASSERT_TRUE(first.Open(path)) << first.Error();
  ASSERT_TRUE(second.Open(path)) << second.Error();
  EXPECT_NE(first.TemporaryPath(), second.TemporaryPath());
  // More than the buffer holds, so that both files are written to while both are open.
  const std::string a(200000, 'a'), b(150000, 'b');
  ASSERT_TRUE(first.Write(a.data(), a.size()));
  ASSERT_TRUE(second.Write(b.data(), b.size()));
  // Committed in the opposite order to opening, to show that the last Commit wins, not the last
  // Open.
  ASSERT_TRUE(second.Commit()) << second.Error();
  EXPECT_EQ(Read(path), b);
  ASSERT_TRUE(first.Commit()) << first.Error();
  EXPECT_EQ(Read(path), a);
  EXPECT_EQ(Names(), std::vector<std::string>{"out.gif"});
}

TEST_F(OutputFiles, NameTakenMeanwhileByOtherThanARegularFileIsLeftAsItIs) {
  const std::string path = PathOf("out.gif");
  OutputFile file;
  ASSERT_TRUE(file.Open(path)) << file.Error();
  ASSERT_TRUE(file.Write("new", 3));
  // Made after Open, so only a check at Commit can notice it.
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(file.Error(), path + ": became a FIFO while it was written, and is left as it is");
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(Names(), std::vector<std::string>{"out.gif"}) << "the temporary file is removed";
}

}  // namespace

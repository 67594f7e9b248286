#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "TempFolder.h"
#include "encode/OutputFile.h"

namespace {

using nuvhost::encode::OutputFile;

class OutputFiles : public TempFolder {
 protected:
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }
};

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
  const mode_t savedUmask = ::umask(c.umask);
  const std::string path = PathOf("out.gif");
  if (c.existing != 0) {
    Write("out.gif", "old");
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
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(file.Error(), path + ": became a FIFO while it was written, and is left as it is");
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(Names(), std::vector<std::string>{"out.gif"}) << "the temporary file is removed";
}

// The ids of nobody, which the refusals are tried as when the tests run as root (who may write
// any file).
constexpr uid_t kNobody = 65534;

// Runs `body` in a child process as a user who may not write what is not his: nobody when we are
// root, ourselves otherwise. Answers what `body` answered, or why it could not run.
std::string AsUnprivileged(const std::function<std::string()>& body) {
  int answer[2];
  if (::pipe(answer) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(answer[0]);
    std::string said;
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
         ::setresuid(kNobody, kNobody, kNobody) != 0))
      said = "cannot become nobody";
    else
      said = body();
    const ssize_t ignored = ::write(answer[1], said.data(), said.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(answer[1]);
  std::string said;
  char buffer[512];
  for (ssize_t got; (got = ::read(answer[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(got));
  ::close(answer[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
    return "the child did not end by itself";
  return said;
}

// out.gif, or the file real.gif it links to, holds "old" with `mode`, and is owned by whoever
// writes it; the run writes "new".
struct ProtectedCase {
  const char* name;
  mode_t mode;
  bool link;                // out.gif -> real.gif
  OutputFile::Mode output;  // Member: a link is replaced, not followed
  mode_t modeMeanwhile;     // given to the file between Open and Commit (0: none)
  const char* error;        // after "<out.gif>: "; @REAL@ is real.gif's path; null: written
};

const ProtectedCase protectedCases[] = {
    {"ReadOnlyFileIsRefused", 0444, false, OutputFile::Mode::Output, 0,
     "not replaced: the file is write-protected (Permission denied)"},
    {"WritableFileIsReplaced", 0644, false, OutputFile::Mode::Output, 0, nullptr},
    {"WriteOnlyFileIsReplaced", 0200, false, OutputFile::Mode::Output, 0, nullptr},
    {"LinkToAReadOnlyFileIsRefused", 0444, true, OutputFile::Mode::Output, 0,
     "not replaced: @REAL@, the file it leads to, is write-protected (Permission denied)"},
    {"LinkToAWritableFileIsFollowed", 0644, true, OutputFile::Mode::Output, 0, nullptr},
    {"ReadOnlyFrameIsRefused", 0444, false, OutputFile::Mode::Member, 0,
     "not replaced: the file is write-protected (Permission denied)"},
    {"FramesLinkToAReadOnlyFileIsReplaced", 0444, true, OutputFile::Mode::Member, 0, nullptr},
    {"FileMadeReadOnlyWhileWrittenIsLeft", 0644, false, OutputFile::Mode::Output, 0444,
     "became write-protected while it was written, and is left as it is (Permission denied)"},
};

class ProtectedFiles : public OutputFiles, public ::testing::WithParamInterface<ProtectedCase> {};

TEST_P(ProtectedFiles, AreNotReplacedByWhoMayNotWriteThem) {
  const ProtectedCase& c = GetParam();
  const bool root = ::geteuid() == 0;
  // nobody makes his temporary file in the folder.
  if (root) {
    ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
  }
  const std::string path = PathOf("out.gif");
  const std::string real = PathOf(c.link ? "real.gif" : "out.gif");
  Write(c.link ? "real.gif" : "out.gif", "old");
  ASSERT_EQ(::chmod(real.c_str(), c.mode), 0);
  if (root) {
    ASSERT_EQ(::chown(real.c_str(), kNobody, kNobody), 0);
  }
  if (c.link) {
    ASSERT_EQ(::symlink("real.gif", path.c_str()), 0);
  }
  const std::vector<std::string> before = Names();

  const std::string error = AsUnprivileged([&] {
    OutputFile file;
    if (file.Open(path, c.output) && file.Write("new", 3)) {
      if (c.modeMeanwhile != 0) ::chmod(real.c_str(), c.modeMeanwhile);
      file.Commit();
    }
    return file.Ok() ? std::string("written") : file.Error();
  });

  if (c.error) {
    std::string expected = path + ": " + c.error;
    if (const std::size_t at = expected.find("@REAL@"); at != std::string::npos)
      expected.replace(at, 6, real);
    EXPECT_EQ(error, expected);
    EXPECT_EQ(Read(real), "old");
    EXPECT_EQ(Names(), before) << "nothing left beside it";
    return;
  }
  EXPECT_EQ(error, "written");
  // The file written is the one the link leads to, unless a frame's link is replaced.
  const bool replacesLink = c.link && c.output == OutputFile::Mode::Member;
  EXPECT_EQ(Read(path), "new");
  EXPECT_EQ(Read(real), replacesLink ? "old" : "new");
  EXPECT_EQ(Names(), before);
  if (c.link) {
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), !replacesLink);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProtectedFiles, ::testing::ValuesIn(protectedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Root may write any file, and replaces a read-only one as before, keeping its mode.
TEST_F(OutputFiles, RootReplacesAReadOnlyFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  const std::string path = Write("out.gif", "old");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  OutputFile file;
  ASSERT_TRUE(file.Open(path)) << file.Error();
  ASSERT_TRUE(file.Write("new", 3));
  ASSERT_TRUE(file.Commit()) << file.Error();
  EXPECT_EQ(Read(path), "new");
  EXPECT_EQ(ModeOf(path), 0444u);
}

}  // namespace

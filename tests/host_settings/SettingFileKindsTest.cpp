// What may stand in the settings file's place, or beside it: FIFOs, devices, directories and
// sockets (refused without blocking), symbolic links (followed: the target is saved), a lock
// held by another process (waited for, within a bound), leftovers of killed saves.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <chrono>
#include <csignal>
#include <cstring>

#include "SettingsFixture.h"

namespace {

// What a child wrote on its standard error, which went to `pipe`.
std::vector<std::string> Drain(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(got));
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

const struct NodeCase {
  const char* name;
  mode_t type;
  const char* kind;  // as the report names it
} nodeCases[] = {
    {"Fifo", S_IFIFO, "a FIFO"},
    {"Directory", S_IFDIR, "a directory"},
    {"Socket", S_IFSOCK, "a socket"},
    {"CharacterDevice", S_IFCHR, "a character device"},
};

class NodeInPlace : public SettingsTest, public ::testing::WithParamInterface<NodeCase> {};

// Neither the load nor the save blocks, reads or replaces what is there: each is a failure
// reported on one line naming the file.
TEST_P(NodeInPlace, IsRefusedWithoutBlockingAndLeftAlone) {
  NUV_SKIP_WITHOUT_PROCESSES();
  const NodeCase& c = GetParam();
  const std::string path = PathOf();
  int made = 0;
  int server = -1;
  switch (c.type) {
    case S_IFIFO:
      made = mkfifo(path.c_str(), 0644);
      break;
    case S_IFDIR:
      made = mkdir(path.c_str(), 0755);
      break;
    case S_IFSOCK: {
      server = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      ASSERT_LT(path.size(), sizeof address.sun_path);
      std::strcpy(address.sun_path, path.c_str());
      made = bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address);
      break;
    }
    case S_IFCHR:
      if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
      // The numbers of the null device, made in the test's own folder.
      made = mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3));
      break;
  }
  ASSERT_EQ(made, 0) << std::strerror(errno);

  int errors[2];
  ASSERT_EQ(pipe(errors), 0);
  const pid_t child = Spawn([&errors] {
    alarm(10);  // a load or save that blocks ends the child, and the test fails
    dup2(errors[1], STDERR_FILENO);
    NUVSettingRepository* repository = NUVSettingRepository::GetRepository("Test", 0, 1, nullptr);
    if (!repository || WriteInt(repository, "key", 1) != S_OK) return 1;
    return repository->SaveRepository() == E_FAIL ? 0 : 2;
  });
  close(errors[1]);
  EXPECT_EQ(Wait(child), 0);
  const std::vector<std::string> report = Drain(errors[0]);
  close(errors[0]);
  if (server >= 0) close(server);

  ASSERT_EQ(report.size(), 2u);  // at the load and at the save
  for (const std::string& line : report)
    EXPECT_EQ(line, path + ": not a regular file but " + c.kind);
  struct stat status {};
  ASSERT_EQ(lstat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & S_IFMT, c.type);
  for (const std::string& name : Entries()) EXPECT_NE(name.find("damaged"), 0u) << name;
}

INSTANTIATE_TEST_SUITE_P(Settings, NodeInPlace, ::testing::ValuesIn(nodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The settings file a symbolic link, to `target` (relative to the settings directory): saves
// write the target in its folder and keep the link; damage is set aside beside the target.
const struct LinkCase {
  const char* name;
  const char* link;     // what the link says
  const char* middle;   // a second link the first names, or null
  const char* target;   // where the file is
  const char* initial;  // the target's bytes, or null for none
  const char* saved;    // the target after `key = 2` is saved
} linkCases[] = {
    {"Absolute", "@/real/Test.toml", nullptr, "real/Test.toml", "key = 1\nother = 3\n",
     "key = 2\nother = 3\n"},
    {"Relative", "real/Test.toml", nullptr, "real/Test.toml", "other = 3\n",
     "key = 2\nother = 3\n"},
    {"ChainOfLinks", "second.toml", "real/Test.toml", "real/Test.toml", "other = 3\n",
     "key = 2\nother = 3\n"},
    {"Dangling", "real/new.toml", nullptr, "real/new.toml", nullptr, "key = 2\n"},
    {"ToADamagedFile", "real/Test.toml", nullptr, "real/Test.toml", "other = 3\nbroken =\n",
     "key = 2\nother = 3\n"},
};

class SettingsLink : public SettingsTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(SettingsLink, SavesTheTargetAndKeepsTheLink) {
  const LinkCase& c = GetParam();
  std::filesystem::create_directory(dir_ + "/real");
  const auto linkText = [this](const std::string& text) {
    return text[0] == '@' ? dir_ + text.substr(1) : text;
  };
  ASSERT_EQ(symlink(linkText(c.link).c_str(), PathOf().c_str()), 0);
  // The link as the file system reads it back (emscripten's in memory makes a relative one
  // absolute), which the save leaves as it is.
  const std::string made = std::filesystem::read_symlink(PathOf()).string();
  if (c.middle) {
    ASSERT_EQ(symlink(c.middle, (dir_ + "/" + c.link).c_str()), 0);
  }
  const std::string target = dir_ + "/" + c.target;
  if (c.initial) Put(target, c.initial);

  ::testing::internal::CaptureStderr();
  NUVSettingRepository* repository = Open();
  EXPECT_EQ(ReadInt(repository, "other"), c.initial ? 3 : -1);
  ASSERT_EQ(WriteInt(repository, "key", 2), S_OK);
  EXPECT_EQ(repository->SaveRepository(), S_OK);
  const std::string report = ::testing::internal::GetCapturedStderr();

  EXPECT_TRUE(std::filesystem::is_symlink(PathOf()));
  EXPECT_EQ(std::filesystem::read_symlink(PathOf()).string(), made);
  EXPECT_EQ(Bytes(target), c.saved);
  EXPECT_EQ(ReadInt(Reopen(), "key"), 2);
  // The lock, the temporary and any damaged copy are beside the target: only the links and the
  // target's folder are in the settings directory.
  std::vector<std::string> expected{"Test.toml", "real"};
  if (c.middle) expected.emplace_back(c.link);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(), expected);
  const std::string name = std::filesystem::path(target).filename().string();
  size_t copies = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/real")) {
    const std::string file = entry.path().filename().string();
    EXPECT_TRUE(file == name || file == name + ".lock" || file.rfind(name + ".damaged-", 0) == 0)
        << file;
    copies += file.rfind(name + ".damaged-", 0) == 0;
  }
  const bool damaged = std::string_view(c.name) == "ToADamagedFile";
  EXPECT_EQ(copies, damaged ? 1u : 0u);
  EXPECT_EQ(report.empty(), !damaged) << report;
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsLink, ::testing::ValuesIn(linkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// In a sticky folder anyone may write to, a link another user planted in the settings file's
// place is neither read nor written through: the file it aims at stays as it was. (Making a
// link of another user's takes the privilege to change owners.)
TEST_F(SettingsTest, AnotherUsersLinkInASharedStickyFolderIsNotFollowed) {
  std::filesystem::create_directory(dir_ + "/real");
  const std::string target = dir_ + "/real/victim.toml";
  Put(target, "not = [settings\n");
  ASSERT_EQ(chmod(dir_.c_str(), 01777), 0);
  ASSERT_EQ(symlink(target.c_str(), PathOf().c_str()), 0);
  const uid_t other = geteuid() == 65534 ? 65533 : 65534;
  struct stat link {};
  if (lchown(PathOf().c_str(), other, static_cast<gid_t>(-1)) != 0 ||
      lstat(PathOf().c_str(), &link) != 0 || link.st_uid != other)
    GTEST_SKIP() << "no privilege to give the link another owner, or no owners to give";

  ::testing::internal::CaptureStderr();
  NUVSettingRepository* repository = Open();
  EXPECT_EQ(ReadInt(repository, "key"), -1);
  ASSERT_EQ(WriteInt(repository, "key", 2), S_OK);
  EXPECT_NE(repository->SaveRepository(), S_OK);
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find(PathOf() + ": cannot save: Permission denied"), std::string::npos)
      << report;
  EXPECT_EQ(Bytes(target), "not = [settings\n");
  std::vector<std::string> beside;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/real"))
    beside.push_back(entry.path().filename().string());
  EXPECT_EQ(beside, std::vector<std::string>{"victim.toml"}) << "no lock, copy or temporary";
  EXPECT_TRUE(std::filesystem::is_symlink(PathOf()));
}

TEST_F(SettingsTest, LockThatIsASymbolicLinkIsNotFollowed) {
  const std::string victim = dir_ + "/victim";
  ASSERT_EQ(symlink(victim.c_str(), (PathOf() + ".lock").c_str()), 0);
  NUVSettingRepository* repository = Open();
  WriteInt(repository, "key", 1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(repository->SaveRepository(), E_FAIL);
  const std::vector<std::string> report = Lines(::testing::internal::GetCapturedStderr());
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0].rfind(PathOf() + ": cannot save: lock " + PathOf() + ".lock", 0), 0u)
      << report[0];
  EXPECT_FALSE(std::filesystem::exists(victim));
  EXPECT_FALSE(Bytes(PathOf()).has_value());
}

// A lock another process holds is waited for within the lock wait; then the load or save goes
// on without it and the failure is reported, also to the save observer.
TEST_F(SettingsTest, LockHeldByAnotherProcessIsWaitedForWithinABound) {
  NUV_SKIP_WITHOUT_PROCESSES();
  Put(PathOf(), "key = 1\nbroken =\n");
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const std::string lockPath = PathOf() + ".lock";
  const pid_t holder = Spawn([&] {
    close(ready[0]);
    close(release[1]);
    const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT, 0644);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) return 1;
    if (write(ready[1], "x", 1) != 1) return 2;
    char byte;
    return read(release[0], &byte, 1) == 0 ? 0 : 3;  // until the parent closes its end
  });
  close(ready[1]);
  close(release[0]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  nuvtest::SetLockWait(std::chrono::milliseconds(50));
  std::vector<std::string> heard;
  NUVSettingStore::SetSaveObserver(
      [&heard](const NUVSettingRepository&, const std::string& error) { heard.push_back(error); });

  ::testing::internal::CaptureStderr();
  NUVSettingRepository* repository = Open();
  EXPECT_EQ(ReadInt(repository, "key"), 1);  // what the damaged file kept, read without the lock
  WriteInt(repository, "key", 2);
  EXPECT_EQ(repository->SaveRepository(), E_FAIL);
  const std::vector<std::string> report = Lines(::testing::internal::GetCapturedStderr());
  const std::string held = "lock " + lockPath + ": held by another process for 50 ms";
  ASSERT_EQ(report.size(), 2u);
  EXPECT_EQ(report[0].rfind(PathOf() + ":2:", 0), 0u) << report[0];
  EXPECT_NE(report[0].find("(not set aside: " + held + ")"), std::string::npos) << report[0];
  EXPECT_EQ(report[1], PathOf() + ": cannot save: " + held);
  EXPECT_EQ(heard, std::vector<std::string>{report[1]});
  EXPECT_EQ(Bytes(PathOf()), "key = 1\nbroken =\n");

  close(release[1]);
  EXPECT_EQ(Wait(holder), 0);
  nuvtest::SetLockWait(std::chrono::seconds(5));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(repository->SaveRepository(), S_OK);
  EXPECT_EQ(Lines(::testing::internal::GetCapturedStderr()).size(), 1u);  // the damage, set aside
  EXPECT_EQ(Bytes(PathOf()), "key = 2\n");
  EXPECT_EQ(heard.back(), "");
}

// A save killed after making its temporary leaves it behind: the next save removes those of dead
// processes (and the fixed name of earlier versions) under the lock, whatever their mode, and
// writes its own under a name of its own.
TEST_F(SettingsTest, TemporariesOfDeadProcessesAreRemovedAndNeverStopASave) {
  NUV_SKIP_WITHOUT_PROCESSES();
  Put(PathOf(), "key = 1\n");
  ASSERT_EQ(chmod(PathOf().c_str(), 0444), 0);
  const pid_t dead = Spawn([] { return 0; });
  ASSERT_EQ(Wait(dead), 0);
  int release[2];
  ASSERT_EQ(pipe(release), 0);
  const pid_t live = Spawn([&release] {
    close(release[1]);
    char byte;
    return static_cast<int>(read(release[0], &byte, 1));
  });
  close(release[0]);
  const std::string liveTemporary = "Test.toml.tmp." + std::to_string(live);
  for (const std::string& name :
       {"Test.toml.tmp." + std::to_string(dead), std::string("Test.toml.tmp"), liveTemporary,
        "Test.toml.tmp." + std::to_string(getpid())}) {
    Put(dir_ + "/" + name, "key = 9");
    ASSERT_EQ(chmod((dir_ + "/" + name).c_str(), 0444), 0);
  }

  NUVSettingRepository* repository = Open();
  WriteInt(repository, "key", 2);
  EXPECT_EQ(repository->SaveRepository(), S_OK);
  EXPECT_EQ(Bytes(PathOf()), "key = 2\n");
  EXPECT_EQ(std::filesystem::status(PathOf()).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                std::filesystem::perms::others_read);
  std::vector<std::string> expected{"Test.toml", "Test.toml.lock", liveTemporary};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(), expected);
  close(release[1]);
  Wait(live);
}

}  // namespace

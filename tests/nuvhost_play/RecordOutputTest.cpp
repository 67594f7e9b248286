// What `nuvhost record` writes, and what it never writes: symlinks given or planted, devices,
// FIFOs, sockets and standard output as streams, destinations of the wrong kind, frames that
// cannot be written, runs stopped by a signal, and runs writing one file at the same time (the
// last two as child processes of the binary).

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <numeric>
#include <thread>

#include "ChildProcess.h"
#include "PlayFixture.h"

namespace nuvhost {
namespace {

bool IsLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

mode_t TypeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

class RecordFiles : public PlayFixture {
 protected:
  // One second at a small size: 29 frames, 100 centiseconds.
  int Record(const std::string& output, std::string* err) {
    return Run({"record", "-o", output, "--size", "32x24", "--duration", "1"}, err);
  }
  void ExpectOneSecondGif(const std::string& path) {
    const GifInfo gif = ReadGif(path);
    ASSERT_TRUE(gif.ok) << path;
    EXPECT_EQ(gif.delays.size(), 29u) << path;
    EXPECT_EQ(gif.width, 32);
  }
  // Temporary files left anywhere in the test's folder.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_))
      if (entry.path().extension() == ".part" && !entry.is_symlink())
        found.push_back(entry.path().string());
    return found;
  }
  void MakeParent(const std::string& name) const {
    std::filesystem::create_directories(std::filesystem::path(PathOf(name)).parent_path());
  }
};

// Links planted or given as -o. Paths are relative to the test's folder, which is the current
// folder while the run goes: a relative link read from the wrong folder would write the decoy.
struct Link {
  const char* name;
  const char* target;  // as the link holds it
  bool stays;          // false: replaced by the file written
};
struct LinkCase {
  const char* name;
  std::vector<Link> links;
  std::vector<std::pair<const char*, const char*>> files;  // made before the run: name, content
  const char* output;
  const char* written;                 // gets the GIF, or the first PNG frame
  std::vector<const char*> untouched;  // of `files`: keep their content
};
void PrintTo(const LinkCase& c, std::ostream* os) {
  *os << c.name;
}
const LinkCase linkCases[] = {
    {"PlantedPartSymlinkIsNotFollowed",
     {{"run.gif.part", "victim", true}},
     {{"victim", "precious"}},
     "run.gif",
     "run.gif",
     {"victim"}},
    {"OutputSymlinkWritesItsTargetAndStaysALink",
     {{"link.gif", "sub/real.gif", true}},
     {{"sub/real.gif", "earlier"}, {"real.gif", "decoy"}},
     "link.gif",
     "sub/real.gif",
     {"real.gif"}},
    {"RelativeLinkIsReadFromItsOwnFolder",
     {{"links/run.gif", "target.gif", true}},
     {{"links/target.gif", "earlier"}, {"target.gif", "decoy"}},
     "links/run.gif",
     "links/target.gif",
     {"target.gif"}},
    {"DanglingSymlinkCreatesItsTarget",
     {{"link.gif", "new.gif", true}},
     {},
     "link.gif",
     "new.gif",
     {}},
    {"ChainOfSymlinksEndsAtTheFile",
     {{"a.gif", "b.gif", true}, {"b.gif", "sub/c.gif", true}},
     {{"sub/c.gif", "earlier"}},
     "a.gif",
     "sub/c.gif",
     {}},
    {"PlantedFrameSymlinkIsReplacedNotFollowed",
     {{"frames/frame_00000.png", "../victim", false}},
     {{"victim", "precious"}},
     "frames/",
     "frames/frame_00000.png",
     {"victim"}},
    {"FramesFolderSymlinkIsFollowed",
     {{"frames", "real", true}},
     {{"real/notes.txt", "kept"}},
     "frames/",
     "real/frame_00000.png",
     {"real/notes.txt"}},
};

class RecordThroughLinks : public RecordFiles, public testing::WithParamInterface<LinkCase> {
 protected:
  void TearDown() override {
    if (!saved_.empty()) std::filesystem::current_path(saved_);
    RecordFiles::TearDown();
  }
  std::filesystem::path saved_;
};

TEST_P(RecordThroughLinks, WriteTheFileTheyNameOrAreReplaced) {
  const LinkCase& c = GetParam();
  for (const auto& [name, content] : c.files) {
    MakeParent(name);
    Write(name, content);
  }
  for (const Link& link : c.links) {
    MakeParent(link.name);
    std::filesystem::create_symlink(link.target, PathOf(link.name));
  }
  saved_ = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  std::string err;
  // Relative to the test's folder; the settings and module are given as absolute paths.
  ASSERT_EQ(Record(c.output, &err), 0) << err;
  EXPECT_EQ(err, "");

  const std::string written = PathOf(c.written);
  EXPECT_EQ(TypeOf(written), static_cast<mode_t>(S_IFREG)) << c.written;
  if (std::string(c.written).ends_with(".gif"))
    ExpectOneSecondGif(written);
  else
    EXPECT_EQ(Read(written).substr(1, 3), "PNG");
  for (const Link& link : c.links) {
    if (!link.stays) continue;
    ASSERT_TRUE(IsLink(PathOf(link.name))) << link.name << " is no longer a link";
    EXPECT_EQ(std::filesystem::read_symlink(PathOf(link.name)).string(), link.target);
  }
  for (const char* name : c.untouched) {
    for (const auto& [made, content] : c.files)
      if (std::string(made) == name) {
        EXPECT_EQ(Read(PathOf(name)), content) << name;
      }
  }
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordThroughLinks, testing::ValuesIn(linkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Reads what a FIFO or a listening socket of the test's folder is sent, on a thread of its own,
// until the writer closes it or Finish is called.
class Receiver {
 public:
  Receiver(int fd, bool listening) : fd_(fd), listening_(listening) {
    EXPECT_EQ(::pipe(stop_), 0);
    thread_ = std::thread([this] { Receive(); });
  }
  ~Receiver() {
    Finish();
    for (int fd : {stop_[0], stop_[1], fd_}) ::close(fd);
  }
  // The bytes sent; a writer that never came sent none.
  const std::string& Finish() {
    if (thread_.joinable()) {
      EXPECT_EQ(::write(stop_[1], "x", 1), 1);
      thread_.join();
    }
    return bytes_;
  }

 private:
  void Receive() {
    int fd = fd_;
    if (listening_) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) <= 0 || !(fds[0].revents & POLLIN)) return;
      fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
    }
    for (bool stopping = false;;) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (::poll(fds, 2, stopping ? 0 : -1) < 0) break;
      if (fds[0].revents & (POLLIN | POLLHUP)) {
        char chunk[65536];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
          bytes_.append(chunk, static_cast<std::size_t>(n));
          continue;
        }
        if (n == 0) break;
      }
      if (stopping) break;
      // Once told to stop, only what is there already is read.
      stopping = (fds[1].revents & POLLIN) != 0;
    }
    if (fd != fd_) ::close(fd);
  }

  int fd_;
  bool listening_;
  int stop_[2] = {-1, -1};
  std::thread thread_;
  std::string bytes_;
};

enum class Stream { CharacterDevice, Fifo, Socket, StandardOutput };
const struct {
  const char* name;
  Stream stream;
} streamCases[] = {
    {"CharacterDevice", Stream::CharacterDevice},
    {"Fifo", Stream::Fifo},
    {"Socket", Stream::Socket},
    {"StandardOutput", Stream::StandardOutput},
};

class RecordToStream : public RecordFiles, public testing::WithParamInterface<int> {};

// The GIF goes to the stream whole, and the stream stays what it was: nothing but a regular
// file is ever replaced (this was how a run as root replaced the machine's null device).
TEST_P(RecordToStream, GetsTheGifAndIsNeverReplaced) {
  const auto& c = streamCases[GetParam()];
  const std::string path = c.stream == Stream::StandardOutput ? "-" : PathOf("stream");
  std::unique_ptr<Receiver> receiver;
  mode_t type = 0;
  switch (c.stream) {
    case Stream::CharacterDevice:
      if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
      // The null device's numbers, on a node of the test's own.
      ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << std::strerror(errno);
      type = S_IFCHR;
      break;
    case Stream::Fifo: {
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
      // Opened without waiting for the writer: a run that wrote elsewhere would hang the test.
      const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      receiver = std::make_unique<Receiver>(fd, false);
      type = S_IFIFO;
      break;
    }
    case Stream::Socket: {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      ASSERT_LT(path.size(), sizeof address.sun_path);
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
      ASSERT_EQ(::listen(fd, 1), 0);
      receiver = std::make_unique<Receiver>(fd, true);
      type = S_IFSOCK;
      break;
    }
    case Stream::StandardOutput:
      testing::internal::CaptureStdout();
      break;
  }
  std::string err;
  const int status = Record(path, &err);
  std::string sent;
  if (c.stream == Stream::StandardOutput)
    sent = testing::internal::GetCapturedStdout();
  else if (receiver)
    sent = receiver->Finish();
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(err, "");
  if (type != 0) {
    EXPECT_EQ(TypeOf(path), type) << "the stream was replaced";
    if (c.stream == Stream::CharacterDevice) {
      struct stat st {};
      ASSERT_EQ(::lstat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_rdev, makedev(1, 3));
    }
  }
  if (c.stream != Stream::CharacterDevice) ExpectOneSecondGif(Write("sent.gif", sent));
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordToStream,
                         testing::Range(0, static_cast<int>(std::size(streamCases))),
                         [](const auto& info) {
                           return std::string(streamCases[info.param].name);
                         });

// Destinations that a recording of that kind cannot go to: a usage error, one line, and the
// destination as it was.
enum class Node { Fifo, CharacterDevice, BlockDevice, File };
const struct {
  const char* name;
  Node node;
  const char* suffix;  // after the node's path on the command line
  const char* message;
} wrongKindCases[] = {
    {"PngFramesOntoAFifo", Node::Fifo, "/", "/: PNG frames go into a folder, and this is a FIFO"},
    {"PngFramesOntoACharacterDevice", Node::CharacterDevice, "/",
     "/: PNG frames go into a folder, and this is a character device"},
    {"PngFramesOntoAFile", Node::File, "/",
     "/: PNG frames go into a folder, and this is a regular file"},
    {"GifOntoABlockDevice", Node::BlockDevice, "",
     ": is a block device, which a recording is not written over"},
};

class RecordWrongKind : public RecordFiles, public testing::WithParamInterface<int> {};

TEST_P(RecordWrongKind, IsAUsageErrorThatLeavesItAsItWas) {
  const auto& c = wrongKindCases[GetParam()];
  const std::string path = PathOf("node");
  mode_t type = S_IFREG;
  switch (c.node) {
    case Node::Fifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
      type = S_IFIFO;
      break;
    case Node::CharacterDevice:
    case Node::BlockDevice:
      if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
      type = c.node == Node::BlockDevice ? S_IFBLK : S_IFCHR;
      // Never opened: the run stops at what the node is.
      ASSERT_EQ(::mknod(path.c_str(), type | 0600, makedev(1, 3)), 0) << std::strerror(errno);
      break;
    case Node::File:
      Write("node", "a file");
      break;
  }
  std::string err;
  EXPECT_EQ(Record(path + c.suffix, &err), 2);
  EXPECT_EQ(err, "nuvhost: " + path + c.message + "\n");
  EXPECT_EQ(TypeOf(path), type);
  if (c.node == Node::File) {
    EXPECT_EQ(Read(path), "a file");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordWrongKind,
                         testing::Range(0, static_cast<int>(std::size(wrongKindCases))),
                         [](const auto& info) {
                           return std::string(wrongKindCases[info.param].name);
                         });

// A new file's folders are made, but not those a dangling symlink names: they may be anywhere.
TEST_F(RecordFiles, DanglingSymlinkIntoAMissingFolderMakesNoFolder) {
  const std::string aim = PathOf("gone/deeper/new.gif");
  std::filesystem::create_symlink(aim, PathOf("link.gif"));
  std::string err;
  EXPECT_EQ(Record(PathOf("link.gif"), &err), 1);
  EXPECT_EQ(err, "nuvhost: " + PathOf("link.gif") + ": a symlink to " + aim +
                     ", whose folder does not exist\n");
  EXPECT_FALSE(std::filesystem::exists(PathOf("gone")));
  EXPECT_TRUE(IsLink(PathOf("link.gif")));
  EXPECT_EQ(Record(PathOf("made/new.gif"), &err), 0) << err;
  EXPECT_TRUE(std::filesystem::is_regular_file(PathOf("made/new.gif")));
}

TEST_F(RecordFiles, FramesThatCannotBeWrittenSayHowManyWereAndFail) {
  std::filesystem::create_directories(PathOf("frames/frame_00005.png"));
  std::string err;
  EXPECT_EQ(Record(PathOf("frames") + "/", &err), 1);
  EXPECT_EQ(err, "nuvhost: " + PathOf("frames/frame_00005.png") +
                     ": is a folder, not a file; 5 frames of this run were written "
                     "(frame_00000.png to frame_00004.png)\n");
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// A disk that is full (a node of the test's own with the numbers of the device that always is)
// fails the run on the frame being written, with the message and status of one thread, when
// later frames are still being coded on worker threads.
TEST_F(RecordFiles, FullDeviceFailsTheRunAlikeWhateverTheEncodeThreads) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  const std::string path = PathOf("full");
  ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0) << std::strerror(errno);
  std::string errors[2];
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(Run({"record", "-o", path, "--size", "160x120", "--duration", "1", "--encode-threads",
                   run == 0 ? "1" : "4"},
                  &errors[run]),
              1);
  }
  EXPECT_EQ(errors[1], errors[0]);
  EXPECT_EQ(errors[1].rfind("nuvhost: " + path + ": cannot write frame ", 0), 0u) << errors[1];
  EXPECT_NE(errors[1].find(std::string("(") + std::strerror(ENOSPC) + ")\n"), std::string::npos)
      << errors[1];
  EXPECT_EQ(TypeOf(path), S_IFCHR);
}

// nuvhost itself, as a child process with its standard output and error in files of the test's
// folder.
class RecordProcesses : public RecordFiles {
 protected:
  pid_t Start(const std::string& name, std::vector<std::string> words) {
    std::filesystem::create_directories(PathOf(name + "-settings"));
    words.insert(words.begin(), NUVHOST_BINARY);
    words.insert(words.end(),
                 {"--settings-dir", PathOf(name + "-settings"), "--modules", NUVHOST_MODULE_DIR});
    const pid_t pid = StartChild(std::move(words), PathOf(name + ".out"), PathOf(name + ".err"));
    EXPECT_GT(pid, 0);
    children_.push_back(pid);
    return pid;
  }
  // The exit status, 128 + N for a child ended by signal N (as a shell tells it).
  int Wait(pid_t pid) {
    const int status = WaitChild(pid);
    if (status < 0) return -1;
    children_.erase(std::find(children_.begin(), children_.end(), pid));
    return status;
  }
  void TearDown() override {
    for (pid_t pid : children_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    RecordFiles::TearDown();
  }

  std::vector<pid_t> children_;
};

// Two runs to one GIF at the same time: each puts a whole recording in place, so the file left
// is one of them, complete, and both succeed.
TEST_F(RecordProcesses, TwoRunsToOneGifLeaveOneCompleteRecording) {
  const std::string path = PathOf("shared.gif");
  const std::vector<std::string> words = {"record",  "-o",         path, "--size",
                                          "160x120", "--duration", "2"};
  const pid_t first = Start("first", words);
  const pid_t second = Start("second", words);
  EXPECT_EQ(Wait(first), 0) << Read(PathOf("first.err"));
  EXPECT_EQ(Wait(second), 0) << Read(PathOf("second.err"));
  EXPECT_EQ(Read(PathOf("first.err")) + Read(PathOf("second.err")), "");
  const GifInfo gif = ReadGif(path);
  ASSERT_TRUE(gif.ok);
  EXPECT_EQ(gif.delays.size(), 59u);
  EXPECT_EQ(std::accumulate(gif.delays.begin(), gif.delays.end(), 0), 200);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

const struct {
  const char* name;
  int signal;
  const char* output;
  const char* stopped;  // the message's end, after the output's path
} signalCases[] = {
    {"InterruptKeepsTheEarlierGif", SIGINT, "run.gif",
     ": not written, the run was stopped by SIGINT"},
    {"TerminateKeepsTheEarlierGif", SIGTERM, "run.gif",
     ": not written, the run was stopped by SIGTERM"},
    {"HangupKeepsTheEarlierGif", SIGHUP, "run.gif", ": not written, the run was stopped by SIGHUP"},
    {"InterruptKeepsTheEarlierMp4", SIGINT, "run.mp4",
     ": not written, the run was stopped by SIGINT"},
    {"InterruptKeepsTheEarlierWebM", SIGINT, "run.webm",
     ": not written, the run was stopped by SIGINT"},
    {"TerminatedFramesSayHowManyWereWritten", SIGTERM, "frames/",
     ": the run was stopped by SIGTERM after "},
};

class RecordStopped : public RecordProcesses, public testing::WithParamInterface<int> {};

// A file its user may not write (0444) is refused, as a shell's redirection refuses it: one line
// naming it, status 1, and the file as it was.
TEST_F(RecordProcesses, WriteProtectedFileIsRefusedAndLeftAsItWas) {
  if (!UnprivilegedMayRun(NUVHOST_BINARY))
    GTEST_SKIP() << "the unprivileged user may not run " << NUVHOST_BINARY
                 << ": a folder on its way is closed to others";
  const std::string path = Write("out.gif", "old");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  ASSERT_TRUE(GiveToUnprivileged({path}, {dir_.string(), SettingsDir()}));
  const pid_t pid =
      StartUnprivileged({NUVHOST_BINARY, "record", "-o", path, "--size", "32x24", "--duration", "1",
                         "--settings-dir", SettingsDir(), "--modules", NUVHOST_MODULE_DIR},
                        PathOf("run.out"));
  ASSERT_GT(pid, 0);
  children_.push_back(pid);
  EXPECT_EQ(Wait(pid), 1);
  EXPECT_EQ(
      Read(PathOf("run.out")),
      "nuvhost: " + path + ": not replaced: the file is write-protected (Permission denied)\n");
  EXPECT_TRUE(Read(path) == "old") << "left as it was";
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// Stopped while it writes (once its temporary file grows, or a frame takes its name), the run
// removes its temporary file and exits with 128 + the signal.
TEST_P(RecordStopped, BySignalLeavesNoTemporaryFileAndExits128PlusTheSignal) {
  const auto& c = signalCases[GetParam()];
  const bool frames = std::string(c.output).ends_with("/");
  const std::string output = PathOf(c.output);
  const std::string watched = frames ? PathOf("frames") : dir_.string();
  if (frames)
    std::filesystem::create_directories(watched);
  else
    Write(c.output, "an earlier recording");

  const int notify = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(notify, 0);
  ASSERT_GE(::inotify_add_watch(notify, watched.c_str(), IN_MODIFY | IN_MOVED_TO | IN_CLOSE_WRITE),
            0);
  const pid_t pid = Start("run", {"record", "-o", output, "--size", "320x240", "--duration", "60"});
  ASSERT_GT(pid, 0);
  const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  ASSERT_GE(ended, 0);
  // Written to, not just made: the run is under way.
  bool writing = false;
  while (!writing) {
    pollfd fds[2] = {{notify, POLLIN, 0}, {ended, POLLIN, 0}};
    ASSERT_GT(::poll(fds, 2, 60000), 0) << "nothing was written within a minute";
    ASSERT_FALSE(fds[1].revents & POLLIN) << "the run ended first: " << Read(PathOf("run.err"));
    alignas(inotify_event) char events[4096];
    const ssize_t length = ::read(notify, events, sizeof events);
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      const std::string name = event->len > 0 ? event->name : "";
      if (frames ? name.starts_with("frame_") && (event->mask & (IN_MOVED_TO | IN_CLOSE_WRITE))
                 : name.ends_with(".part") && (event->mask & IN_MODIFY))
        writing = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::close(notify);
  ::close(ended);
  ASSERT_EQ(::kill(pid, c.signal), 0);
  EXPECT_EQ(Wait(pid), 128 + c.signal);

  const std::string err = Read(PathOf("run.err"));
  EXPECT_EQ(err.rfind("nuvhost: " + output + c.stopped, 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  if (!frames) {
    EXPECT_EQ(Read(output), "an earlier recording");
  } else {
    // As many whole frames as the message says.
    const std::size_t count =
        static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(watched), {}));
    EXPECT_GE(count, 1u);
    EXPECT_EQ(err, "nuvhost: " + output + c.stopped + std::to_string(count) +
                       (count == 1 ? " frame\n" : " frames\n"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordStopped,
                         testing::Range(0, static_cast<int>(std::size(signalCases))),
                         [](const auto& info) {
                           return std::string(signalCases[info.param].name);
                         });

}  // namespace
}  // namespace nuvhost

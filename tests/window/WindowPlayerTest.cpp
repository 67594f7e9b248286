// nuvhost play in a real window on an X server of the test's own: real X input through
// xdotool (XTEST), real pixels through ImageMagick's import, positions from --print-layout.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Base64.h"
#include "NUVViewer.h"
#include "ScaledGlobe.h"
#include "TempDir.h"
#include "XClient.h"
#include "core/CommandLine.h"
#include "core/HostError.h"
#include "core/WindowBindings.h"
#include "model/BuiltinScene.h"
#include "model/ModelImport.h"
#include "player/PlayerActions.h"
#include "player/PlayerRun.h"
#include "player/ViewRenderer.h"
#include "render/Renderer.h"
#include "window/PlayerBar.h"
#include "window/WindowPlayer.h"

namespace nuvhost {
namespace {

using Clock = std::chrono::steady_clock;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  int cx() const { return x + w / 2; }
  int cy() const { return y + h / 2; }
};
using Layout = std::map<std::string, Rect>;

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t at = 0;
  while (at <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    if (::access((dirs.substr(at, end - at) + "/" + program).c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

// Starts argv with standard output to `out` (or closed) and standard error to `err`; the pid.
pid_t Spawn(const std::vector<std::string>& args, int out, const std::string& err,
            char** env = environ) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out >= 0)
    posix_spawn_file_actions_adddup2(&actions, out, 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.empty() ? "/dev/null" : err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit status of pid within timeout, or nothing (it is then still running).
std::optional<int> Wait(pid_t pid, std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (Clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The processes whose parent is pid, those ended but not yet waited for among them.
int ChildrenOf(pid_t pid) {
  int count = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(it->path() / "stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t close = stat.rfind(')');
    char state = 0;
    int parent = 0;
    if (close != std::string::npos &&
        std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == pid)
      ++count;
  }
  return count;
}

int RunTool(const std::vector<std::string>& args) {
  const pid_t pid = Spawn(args, -1, "");
  if (pid < 0) return -1;
  return Wait(pid, std::chrono::seconds(20)).value_or(-1);
}

// The rectangles of one --print-layout line: "NAME":{"x":X,"y":Y,"w":W,"h":H} each.
Layout Parse(const std::string& line) {
  Layout layout;
  const std::string mark = R"(":{"x":)";
  for (std::size_t at = line.find(mark); at != std::string::npos; at = line.find(mark, at + 1)) {
    const std::size_t open = line.rfind('"', at - 1);
    if (open == std::string::npos) continue;
    Rect r;
    if (std::sscanf(line.c_str() + at + 2, R"({"x":%d,"y":%d,"w":%d,"h":%d})", &r.x, &r.y, &r.w,
                    &r.h) == 4)
      layout[line.substr(open + 1, at - open - 1)] = r;
  }
  return layout;
}

// The X server of the suite: Xvfb on a display number it finds free itself (-displayfd), ended
// by its pid. It does not reset when its last client goes (-noreset): a test that opens a
// second window after closing the first would otherwise meet a server that refuses it meanwhile.
class XServer {
 public:
  XServer() = default;
  ~XServer() { Stop(); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool Start(std::string& problem, const std::vector<std::string>& screen = {"1280x1024x24"}) {
    if (!OnPath("Xvfb") || !OnPath("xdotool") || !OnPath("import")) {
      problem = "Xvfb, xdotool or ImageMagick's import is missing (scripts/setup installs them)";
      return false;
    }
    int fds[2];
    if (::pipe(fds) != 0) return false;
    std::vector<std::string> args = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                     "-nolisten", "tcp",        "-noreset",
                                     "-screen",   "0"};
    args.insert(args.end(), screen.begin(), screen.end());
    pid_ = Spawn(args, -1, "");
    ::close(fds[1]);
    std::string number;
    pollfd fd{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && ::poll(&fd, 1, 10000) > 0) {
      char bytes[16];
      const ssize_t count = ::read(fds[0], bytes, sizeof bytes);
      if (count <= 0) break;
      number.append(bytes, static_cast<std::size_t>(count));
    }
    ::close(fds[0]);
    if (pid_ < 0 || number.find('\n') == std::string::npos) {
      problem = "Xvfb did not start";
      Stop();
      return false;
    }
    display_ = ":" + number.substr(0, number.find('\n'));
    return true;
  }
  void Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      if (!Wait(pid_, std::chrono::seconds(5))) {
        ::kill(pid_, SIGKILL);
        Wait(pid_, std::chrono::seconds(5));
      }
    }
    pid_ = -1;
  }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

class WindowPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* name :
         {"HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "DBUS_SESSION_BUS_ADDRESS"}) {
      const char* value = std::getenv(name);
      savedEnv_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    server_ = new XServer;
    if (!server_->Start(problem_)) return;
    ::setenv("DISPLAY", server_->Display().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
  }
  static void TearDownTestSuite() {
    for (const auto& [name, value] : savedEnv_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    server_->Stop();
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    if (!problem_.empty()) GTEST_SKIP() << problem_;
    ASSERT_TRUE(temp_.Make("nuvhost_window")) << temp_.Error();
    dir_ = temp_.Path();
    std::filesystem::create_directories(dir_ / "settings");
    // What the window keeps (recent files) and writes (pictures, videos) goes into the test's
    // own folder, not the home of whoever runs the tests.
    std::filesystem::create_directories(dir_ / "home");
    ::setenv("HOME", PathOf("home").c_str(), 1);
    ::setenv("XDG_STATE_HOME", PathOf("state").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", PathOf("config").c_str(), 1);
    // No desktop's portal but one a test starts itself.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      if (!Wait(pid_, std::chrono::seconds(10))) {
        ::kill(pid_, SIGKILL);
        Wait(pid_, std::chrono::seconds(5));
      }
    }
    if (out_ >= 0) ::close(out_);
  }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  // nuvhost play in a window of 800x600 on the built-in scene, printing its layout.
  void StartPlayer(std::vector<std::string> extra = {}) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::vector<std::string> args = {
        NUVHOST_BINARY,   "play",           "--window",         "--size",    "800x600",
        "--print-layout", "--settings-dir", PathOf("settings"), "--modules", NUVHOST_MODULE_DIR,
        "--log",          PathOf("log")};
    args.insert(args.end(), extra.begin(), extra.end());
    pid_ = Spawn(args, fds[1], PathOf("stderr"));
    ::close(fds[1]);
    out_ = fds[0];
    ASSERT_GT(pid_, 0);
    ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("bar"); }))
        << "no layout; stderr: " << Read(PathOf("stderr"));
    // Keys go to the window under the pointer (the server has no window manager).
    Xdo({"mousemove", std::to_string(layout_["view"].cx()), std::to_string(layout_["view"].cy())});
  }

  // The layout shown now if it satisfies `wanted`, else the first line that does (kept in
  // layout_), for up to `timeout`.
  template <typename Wanted>
  bool NextLayout(Wanted wanted, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    if (!layout_.empty() && wanted(layout_)) return true;
    const auto until = Clock::now() + timeout;
    for (;;) {
      std::size_t end;
      while ((end = pending_.find('\n')) != std::string::npos) {
        const std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        layout_ = Parse(line);
        if (wanted(layout_)) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{out_, POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
      char bytes[4096];
      const ssize_t count = ::read(out_, bytes, sizeof bytes);
      if (count <= 0) return false;
      pending_.append(bytes, static_cast<std::size_t>(count));
    }
  }

  // The layout once what is under way has been shown, for the checks that something did not
  // happen.
  void Settle() {
    NextLayout([](const Layout&) { return false; }, std::chrono::milliseconds(500));
  }

  void Xdo(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    ASSERT_EQ(RunTool(args), 0) << args[1];
  }
  void Click(const std::string& name) {
    ASSERT_TRUE(layout_.contains(name)) << name << " is not in the layout";
    const Rect r = layout_[name];
    Xdo({"mousemove", std::to_string(r.cx()), std::to_string(r.cy()), "click", "1"});
  }

  // The screen's pixels, RGB, 1280x1024.
  std::vector<unsigned char> Shot() {
    const std::string path = PathOf("shot.rgb");
    EXPECT_EQ(RunTool({"import", "-window", "root", "-depth", "8", "rgb:" + path}), 0);
    const std::string bytes = Read(path);
    return {bytes.begin(), bytes.end()};
  }
  // Pixels of r that differ between a and b.
  static int Differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                       const Rect& r) {
    if (a.size() != 1280u * 1024 * 3 || b.size() != a.size()) return -1;
    int count = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) {
        const std::size_t at = (static_cast<std::size_t>(y) * 1280 + x) * 3;
        for (int c = 0; c < 3; ++c)
          if (std::abs(a[at + c] - b[at + c]) > 8) {
            ++count;
            break;
          }
      }
    return count;
  }
  // Waits for the view to show something else than `before`, for up to 3 s.
  bool ViewChanges(const std::vector<unsigned char>& before) {
    const auto until = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < until) {
      if (Differing(before, Shot(), layout_["view"]) > 500) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // How many times the turntable was bound to the view.
  int Binds() {
    const std::string log = Read(PathOf("log"));
    int count = 0;
    for (std::size_t at = log.find(R"("call":"Init path")"); at != std::string::npos;
         at = log.find(R"("call":"Init path")", at + 1))
      ++count;
    return count;
  }

  // How many times the turntable was called `call`.
  int Calls(const std::string& call) {
    const std::string log = Read(PathOf("log")), mark = R"("call":")" + call + '"';
    int count = 0;
    for (std::size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
      ++count;
    return count;
  }

  std::optional<int> Quit() {
    Xdo({"key", "q"});
    const std::optional<int> status = Wait(pid_, std::chrono::seconds(10));
    if (status) pid_ = -1;
    return status;
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Waits for the window's title to be `name`, for up to `timeout`.
  static bool Titled(XClient& x, unsigned long window, const std::string& name,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto until = Clock::now() + timeout;
    while (x.NameOf(window) != name && Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return x.NameOf(window) == name;
  }
  // The names of the chooser's entries in the layout shown.
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& [name, r] : layout_)
      if (name.starts_with("browser/entry/")) names.push_back(name.substr(14));
    return names;
  }

  static XServer* server_;
  static std::string problem_;
  static std::map<std::string, std::optional<std::string>> savedEnv_;
  nuvtestsupport::TempDir temp_;
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int out_ = -1;
  std::string pending_;
  Layout layout_;
};

XServer* WindowPlayerTest::server_ = nullptr;
std::string WindowPlayerTest::problem_;
std::map<std::string, std::optional<std::string>> WindowPlayerTest::savedEnv_;

// The bar lies along the bottom; the view turns while playing and stands still once the bar's
// pause button is clicked; q quits with status 0.
TEST_F(WindowPlayerTest, PlaysPausesOnTheBarAndQuits) {
  StartPlayer();
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("pause"); }));
  const Rect bar = layout_["bar"];
  EXPECT_EQ(bar.y + bar.h, 600);
  EXPECT_EQ(bar.w, 800);
  for (const char* name : {"begin", "step-backward", "play-backward", "step-forward", "end",
                           "slower", "faster", "loop", "duration", "progress", "options"})
    EXPECT_TRUE(layout_.contains(name)) << name;
  EXPECT_TRUE(ViewChanges(Shot())) << "the view does not turn while playing";
  EXPECT_EQ(RunTool({"xdotool", "search", "--name", "built-in scene - nuvhost"}), 0)
      << "the title does not name the scene";

  Click("pause");
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("play"); }));
  // The frame of the pause itself may still be on its way on a loaded machine: the view has
  // settled once two shots agree, and must then stay as it is.
  std::vector<unsigned char> paused = Shot();
  for (int tries = 0; tries < 10; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<unsigned char> next = Shot();
    const bool settled = Differing(paused, next, layout_["view"]) == 0;
    paused = std::move(next);
    if (settled) break;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(Differing(paused, Shot(), layout_["view"]), 0) << "the view moves while paused";

  Xdo({"mousemove", "400", "300"});
  EXPECT_EQ(Quit(), 0) << Read(PathOf("stderr"));
}

// The duration editor sends whole seconds within the player's range (1 to 60) and refuses
// anything else with a note that says so, before the turntable sees it; it shows the duration
// however it changes, here by the panel.
TEST_F(WindowPlayerTest, DurationEditorKeepsToTheRange) {
  StartPlayer();
  Xdo({"key", "space"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("play"); }));
  const Rect editor = layout_["duration"];
  // The editor as the pointer leaves it, not hovered.
  const auto shot = [&] {
    Xdo({"mousemove", "400", "300", "sleep", "0.3"});
    return Shot();
  };
  const auto enter = [&](const std::string& text) {
    Click("duration");
    Xdo({"key", "End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace"});
    if (!text.empty()) Xdo({"type", "--", text});
    Xdo({"key", "Return"});
  };
  const std::vector<unsigned char> ten = shot();
  for (const char* text : {"99", "0", "-5", "7.5", ""}) {
    SCOPED_TRACE(text);
    enter(text);
    ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("note"); }));
    EXPECT_EQ(Differing(ten, shot(), editor), 0) << "the editor does not show the duration";
    // A click elsewhere, so that the next refusal shows anew.
    enter("10");
    ASSERT_TRUE(NextLayout([](const Layout& l) { return !l.contains("note"); }));
  }
  EXPECT_EQ(Read(PathOf("log")).find(R"("status":"E_FAIL")"), std::string::npos)
      << "the turntable was given a duration out of range";

  // Validated in the panel, the new duration is the editor's.
  Xdo({"key", "o"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("dialog/DurationSpinBox"); }));
  Click("dialog/DurationSpinBox");
  Xdo({"key", "ctrl+a", "BackSpace"});
  Xdo({"type", "20"});
  Xdo({"key", "Return"});
  Click("dialog/ValidateButton");
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("pause"); }));
  Xdo({"key", "Escape"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return !l.contains("dialog"); }));
  const std::vector<unsigned char> validated = shot();
  EXPECT_GT(Differing(ten, validated, editor), 10) << "the editor still shows the old duration";
  enter("20");
  // The keys reach the window in their own time: the editor is looked at until it shows 20.
  const auto until = Clock::now() + std::chrono::seconds(5);
  int differing = Differing(validated, shot(), editor);
  while (differing != 0 && Clock::now() < until) differing = Differing(validated, shot(), editor);
  EXPECT_EQ(differing, 0) << "the editor does not show 20";
  Xdo({"mousemove", "400", "300"});
  EXPECT_EQ(Quit(), 0) << Read(PathOf("stderr"));
}

// The panel opens on o and on the options button with the stored values, Escape closes it, and
// a changed angle validated restarts the turn and is what the settings file holds after q.
TEST_F(WindowPlayerTest, SettingsPanelFromKeyAndButton) {
  std::ofstream(PathOf("settings/RenderingOptionsSettings.toml"))
      << "TurntableAngleValue = 120.0\nTurntableDurationValue = 8.0\n";
  StartPlayer();
  const std::vector<unsigned char> without = Shot();
  Xdo({"key", "o"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("dialog"); }));
  EXPECT_TRUE(layout_.contains("dialog/AngleSpinBox"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::vector<unsigned char> with = Shot();
  EXPECT_GT(Differing(without, with, layout_["dialog"]), 1000) << "no panel on the screen";
  if (const char* picture = std::getenv("NUV_WINDOW_PICTURE"))
    RunTool({"import", "-window", "root", "-crop", "800x600+0+0", "+repage", picture});
  const std::string log = Read(PathOf("log"));
  EXPECT_NE(log.find(R"("event":"opened")"), std::string::npos) << log;
  EXPECT_NE(log.find(R"("Angle":120)"), std::string::npos) << log;
  EXPECT_NE(log.find(R"("Duration":8)"), std::string::npos) << log;

  Xdo({"key", "Escape"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return !l.contains("dialog"); }));
  EXPECT_NE(Read(PathOf("log")).find(R"("reason":"escape")"), std::string::npos);

  Click("options");
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("dialog/AngleSpinBox"); }));
  Click("pause");
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("play"); }));
  Click("dialog/AngleSpinBox");
  Xdo({"key", "ctrl+a", "BackSpace"});
  Xdo({"type", "90"});
  Xdo({"key", "Return"});
  Click("dialog/ValidateButton");
  // Validating starts the turn again with the new angle.
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("pause"); }))
      << Read(PathOf("log"));
  Xdo({"mousemove", "400", "300"});
  EXPECT_EQ(Quit(), 0) << Read(PathOf("stderr"));
  const std::string settings = Read(PathOf("settings/RenderingOptionsSettings.toml"));
  EXPECT_NE(settings.find("TurntableAngleValue = 90"), std::string::npos) << settings;
}

// A left drag on the paused view orbits the camera; resizing the window lays the bar out again
// along the new bottom.
TEST_F(WindowPlayerTest, DragOrbitsAndResizeRelaysTheBar) {
  StartPlayer();
  Xdo({"key", "space"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("play"); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::vector<unsigned char> before = Shot();
  Xdo({"mousemove", "300", "300", "mousedown", "1", "mousemove", "350", "310", "mousemove", "420",
       "320", "mouseup", "1"});
  EXPECT_TRUE(ViewChanges(before)) << "the drag did not move the camera";
  // Still paused: the drag moved the view once. Playing then binds the turntable to the view
  // as the drag left it.
  EXPECT_TRUE(layout_.contains("play"));
  EXPECT_EQ(Binds(), 1);
  Xdo({"key", "space"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("pause"); }));
  EXPECT_EQ(Binds(), 2);
  Xdo({"key", "space"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("play"); }));

  Xdo({"search", "--name", "nuvhost", "windowsize", "1000", "700"});
  ASSERT_TRUE(NextLayout([](const Layout& l) {
    const auto bar = l.find("bar");
    return bar != l.end() && bar->second.w == 1000 && bar->second.y + bar->second.h == 700;
  }));
  EXPECT_GT(layout_["progress"].w, 284) << "the slider takes the room the window gained";
  Xdo({"mousemove", "400", "300"});
  EXPECT_EQ(Quit(), 0) << Read(PathOf("stderr"));
}

// What the settings panel takes of the mouse and the keys is its own: its title bar moves it,
// its slider follows the pointer even once it leaves the panel, and its body takes a drag; none
// of these moves the camera, nor do keys typed into a field. A drag that begins on the view
// stays the camera's across the panel, and letting go over a button does not press it. Each
// drag comes as one burst of X events, as a quick hand gives them.
TEST_F(WindowPlayerTest, DragsOnThePanelAreThePanels) {
  StartPlayer();
  Xdo({"key", "space"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("play"); }));
  Xdo({"key", "o"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("dialog/AngleSlider"); }));
  const Rect dialog = layout_["dialog"];
  // Pressed at the first point, let go at the last, the pointer over the view before, so that
  // the UI last saw it there.
  const auto drag = [this](const std::vector<std::pair<int, int>>& points) {
    std::vector<std::string> args = {"mousemove", "60", "60", "sleep", "0.3"};
    for (std::size_t i = 0; i < points.size(); ++i) {
      args.insert(args.end(),
                  {"mousemove", std::to_string(points[i].first), std::to_string(points[i].second)});
      if (i == 0) args.insert(args.end(), {"mousedown", "1"});
    }
    args.insert(args.end(), {"mouseup", "1"});
    Xdo(args);
  };
  // The view left of the panel, where it stays: what the camera shows there.
  const Rect aside{0, 0, dialog.x - 1, layout_["bar"].y};
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::vector<unsigned char> still = Shot();

  // The title bar.
  drag({{dialog.x + 40, dialog.y + 8},
        {dialog.x + 80, dialog.y + 30},
        {dialog.x + 140, dialog.y + 68}});
  EXPECT_TRUE(NextLayout([&](const Layout& l) {
    const auto moved = l.find("dialog");
    return moved != l.end() && moved->second.x == dialog.x + 100 &&
           moved->second.y == dialog.y + 60;
  })) << "the panel did not follow its title bar";
  const Rect moved = layout_["dialog"];

  // The slider, the pointer leaving the panel on the way.
  const Rect slider = layout_["dialog/AngleSlider"];
  const std::vector<unsigned char> before = Shot();
  drag({{slider.x + slider.w - 4, slider.cy()},
        {slider.x + slider.w / 2, slider.cy()},
        {moved.x - 60, slider.cy() + 40}});
  Settle();
  EXPECT_GT(Differing(before, Shot(), slider), 20) << "the slider did not follow the drag";
  // The body, between the controls.
  drag({{moved.x + moved.w - 12, slider.cy()}, {moved.x - 100, slider.cy() + 50}});
  Settle();
  EXPECT_EQ(Differing(still, Shot(), aside), 0) << "a drag on the panel moved the camera";
  EXPECT_TRUE(layout_["dialog"].x == moved.x && layout_["dialog"].y == moved.y)
      << "a drag on the panel's body moved it";

  // Keys typed into the panel's field right after the click that opens it are the field's: the
  // minus is no slower turn, the space no play.
  const Rect field = layout_["dialog/DurationSpinBox"];
  Xdo({"mousemove", std::to_string(field.cx()), std::to_string(field.cy()), "click", "1", "key",
       "End", "minus", "space"});
  EXPECT_FALSE(NextLayout([](const Layout& l) { return l.contains("pause"); },
                          std::chrono::milliseconds(500)));
  EXPECT_EQ(Read(PathOf("log")).find("OnDecreaseSpeed"), std::string::npos);
  Xdo({"key", "Escape"});

  // From the view across the panel, let go over its Validate button.
  const Rect validate = layout_["dialog/ValidateButton"];
  drag({{60, 300}, {moved.cx(), moved.cy()}, {validate.cx(), validate.cy()}});
  Settle();
  EXPECT_GT(Differing(still, Shot(), aside), 500)
      << "the drag from the view did not move the camera";
  EXPECT_FALSE(NextLayout([](const Layout& l) { return l.contains("pause"); },
                          std::chrono::milliseconds(500)))
      << "letting go of the camera's drag over Validate pressed it";
  EXPECT_TRUE(layout_["dialog"].x == moved.x && layout_["dialog"].y == moved.y)
      << "the camera's drag moved the panel";
  Xdo({"mousemove", "400", "300"});
  EXPECT_EQ(Quit(), 0) << Read(PathOf("stderr"));
}

// u while the turn plays binds it again to the new up axis's view, and it plays on; paused, it
// stays paused.
TEST_F(WindowPlayerTest, UpKeyBindsTheTurnAgain) {
  StartPlayer();
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("pause"); }));
  Xdo({"key", "u"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("note"); }));
  EXPECT_EQ(Binds(), 2);
  Settle();
  EXPECT_TRUE(layout_.contains("pause")) << "the turn stopped";
  Xdo({"key", "space"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("play"); }));
  Xdo({"key", "u"});
  Settle();
  EXPECT_EQ(Binds(), 3);
  EXPECT_TRUE(layout_.contains("play")) << "the paused turn started";
  Xdo({"mousemove", "400", "300"});
  EXPECT_EQ(Quit(), 0) << Read(PathOf("stderr"));
}

// The panel's own close box closes the panel only; the window's close box, as a window manager
// sends it, quits as q does, the settings saved.
TEST_F(WindowPlayerTest, CloseBoxesOfThePanelAndTheWindow) {
  StartPlayer();
  Click("duration");
  Xdo({"key", "End", "BackSpace", "BackSpace", "BackSpace", "BackSpace"});
  Xdo({"type", "12"});
  Xdo({"key", "Return"});
  Click("options");
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("dialog/CloseBox"); }));
  Click("dialog/CloseBox");
  ASSERT_TRUE(NextLayout([](const Layout& l) { return !l.contains("dialog"); }));
  EXPECT_NE(Read(PathOf("log")).find(R"("reason":"frame")"), std::string::npos);
  EXPECT_FALSE(Wait(pid_, std::chrono::milliseconds(300))) << "closing the panel quit";

  XClient x;
  ASSERT_TRUE(x.Open(server_->Display())) << x.Error();
  const unsigned long window = x.FindWindow("nuvhost");
  ASSERT_NE(window, 0u) << x.Error();
  ASSERT_TRUE(x.SendDelete(window));
  const std::optional<int> status = Wait(pid_, std::chrono::seconds(10));
  ASSERT_TRUE(status) << "the window's close box did not quit";
  pid_ = -1;
  EXPECT_EQ(status, 0) << Read(PathOf("stderr"));
  const std::string settings = Read(PathOf("settings/RenderingOptionsSettings.toml"));
  EXPECT_NE(settings.find("TurntableDurationValue = 12"), std::string::npos) << settings;
}

// A model file dropped on the window replaces the one shown and names the title; one that cannot
// be read shows its error over the bar and leaves the scene as it was.
TEST_F(WindowPlayerTest, DroppedModelLoads) {
  std::ofstream(PathOf("broken.obj")) << "v 0 0\nf 1 2 9\n";
  std::ofstream(PathOf("one tri.obj")) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  StartPlayer();
  XClient x;
  ASSERT_TRUE(x.Open(server_->Display())) << x.Error();
  const unsigned long window = x.FindWindow("nuvhost");
  ASSERT_NE(window, 0u) << x.Error();
  const Rect view = layout_["view"];

  ASSERT_TRUE(x.DropFile(window, PathOf("broken.obj"), view.cx(), view.cy())) << x.Error();
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("note"); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(NextLayout([](const Layout& l) { return l.contains("note"); }))
      << "the error went from the window";
  EXPECT_EQ(x.NameOf(window), "built-in scene - nuvhost");
  EXPECT_TRUE(layout_.contains("pause")) << "the old model stopped playing";

  ASSERT_TRUE(x.DropFile(window, PathOf("one tri.obj"), view.cx(), view.cy())) << x.Error();
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (x.NameOf(window) != "one tri.obj - nuvhost" && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(x.NameOf(window), "one tri.obj - nuvhost");
  EXPECT_TRUE(NextLayout([](const Layout& l) { return !l.contains("note"); }))
      << "the old error is still shown";
  EXPECT_NE(Read(PathOf("log")).find(R"("call":"Init path")"), std::string::npos);
  Xdo({"mousemove", "400", "300"});
  EXPECT_EQ(Quit(), 0) << Read(PathOf("stderr"));
}

// A model that cannot be read, given on the command line, opens the window all the same: its
// error over an empty view, the title saying no model is shown, and status 1 at quit with the
// error on standard error. A click takes a note away, and so does Escape, which then neither
// closes nor quits.
TEST_F(WindowPlayerTest, BadModelOpensTheWindowAndNotesGoAtAClickOrEscape) {
  std::ofstream(PathOf("broken.obj")) << "v 0 0\nf 1 2 9\n";
  StartPlayer({PathOf("broken.obj")});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("note"); }))
      << Read(PathOf("stderr"));
  EXPECT_EQ(RunTool({"xdotool", "search", "--name", "no model - nuvhost"}), 0);

  Click("view");
  EXPECT_TRUE(NextLayout([](const Layout& l) { return !l.contains("note"); }))
      << "a click left the note";
  Xdo({"key", "u"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("note"); }));
  Xdo({"key", "Escape"});
  EXPECT_TRUE(NextLayout([](const Layout& l) { return !l.contains("note"); }))
      << "Escape left the note";
  EXPECT_FALSE(Wait(pid_, std::chrono::milliseconds(300))) << "Escape on a note quit";
  EXPECT_EQ(Quit(), 1);
  EXPECT_NE(Read(PathOf("stderr")).find("broken.obj"), std::string::npos) << Read(PathOf("stderr"));
}

// At the least size the window asks for, every control of the bar is whole, inside the window
// and apart from the others, and a click on each does what it says.
TEST_F(WindowPlayerTest, EveryControlOfTheBarWorksAtTheLeastSize) {
  StartPlayer();
  XClient x;
  ASSERT_TRUE(x.Open(server_->Display())) << x.Error();
  const unsigned long window = x.FindWindow("nuvhost");
  ASSERT_NE(window, 0u) << x.Error();
  const auto [width, height] = x.MinimumSize(window);
  ASSERT_GT(width, 0) << "no least size";
  EXPECT_LT(width, 800);
  EXPECT_GT(height, layout_["bar"].h);
  Xdo({"search", "--name", "nuvhost", "windowsize", std::to_string(width), std::to_string(height)});
  ASSERT_TRUE(NextLayout([w = width](const Layout& l) {
    const auto bar = l.find("bar");
    return bar != l.end() && bar->second.w == w;
  }));
  Xdo({"key", "space"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("play"); }));
  const std::vector<std::string> controls = {
      "begin",  "step-backward", "play-backward", "play",     "step-forward", "end",
      "slower", "faster",        "loop",          "duration", "progress",     "options"};
  int right = 0;
  for (const std::string& name : controls) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(layout_.contains(name));
    const Rect r = layout_[name];
    EXPECT_GE(r.x, right) << "over the control before it";
    EXPECT_GE(r.w, r.h * 3 / 4) << "too narrow to hit";
    right = r.x + r.w;
  }
  EXPECT_LE(right, width) << "a control runs off the window";
  EXPECT_GE(layout_["progress"].w, 4 * layout_["progress"].h) << "the slider has no room to move";

  // Each button's call, from its click.
  for (const auto& [name, call] :
       std::vector<std::pair<std::string, std::string>>{{"end", "OnGoToEnd"},
                                                        {"begin", "OnGoToBegin"},
                                                        {"step-forward", "StepForward"},
                                                        {"step-backward", "StepBackward"},
                                                        {"slower", "OnDecreaseSpeed"},
                                                        {"faster", "OnIncreaseSpeed"},
                                                        {"loop", "OnChangeLoopMode"},
                                                        {"play-backward", "OnPlayBack"}}) {
    SCOPED_TRACE(name);
    const int before = Calls(call);
    Click(name);
    Settle();
    EXPECT_EQ(Calls(call), before + 1);
  }
  Click("pause");
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("play"); }));
  Click("play");
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("pause"); }));
  const int seeks = Calls("SetIndex");
  Click("progress");
  Settle();
  EXPECT_GT(Calls("SetIndex"), seeks) << "the slider does not seek";
  Click("duration");
  Xdo({"key", "End", "BackSpace", "BackSpace", "BackSpace", "BackSpace"});
  Xdo({"type", "12"});
  Xdo({"key", "Return"});
  Settle();
  EXPECT_EQ(Calls("OnEditorChanged"), 1) << "the editor does not send";
  Click("options");
  EXPECT_TRUE(NextLayout([](const Layout& l) { return l.contains("dialog/ValidateButton"); }));
  // The panel with all its controls fits in the window.
  const Rect panel = layout_["dialog"];
  EXPECT_GE(panel.y, 0);
  EXPECT_LE(panel.y + panel.h, height);
  EXPECT_LE(layout_["dialog/StandardButton.Close"].y + layout_["dialog/StandardButton.Close"].h,
            panel.y + panel.h);
  Xdo({"key", "Escape"});
  Xdo({"mousemove", "40", "40"});
  EXPECT_EQ(Quit(), 0) << Read(PathOf("stderr"));
}

// Hovering each control of the bar shows its tooltip, which names its key; that key does what
// the control does.
TEST_F(WindowPlayerTest, TooltipsNameTheKeysThatDoTheSame) {
  StartPlayer();
  Xdo({"key", "space"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("play"); }));
  const struct {
    const char* control;
    const char* tooltip;  // a part of it, with the key
    const char* key;      // the key as xdotool names it
    const char* call;     // the turntable's call that both make
  } cases[] = {
      {"begin", "Go to the beginning (Home)", "Home", "OnGoToBegin"},
      {"step-backward", "Step backward (Left)", "Left", "StepBackward"},
      {"play-backward", "Play backward (b)", "b", "OnPlayBack"},
      {"pause", "Pause (Space)", "space", "Pause"},
      {"play", "Play (Space)", "space", "Play"},
      {"step-forward", "Step forward (Right)", "Right", "StepForward"},
      {"end", "Go to the end (End)", "End", "OnGoToEnd"},
      {"slower", "(-)", "minus", "OnDecreaseSpeed"},
      {"faster", "(+)", "plus", "OnIncreaseSpeed"},
      {"loop", "Loop mode: once", "l", "OnChangeLoopMode"},
      {"loop", "Loop mode: loop", "l", "OnChangeLoopMode"},
      {"loop", "Loop mode: back and forth", "l", "OnChangeLoopMode"},
      {"options", "Turntable settings (o)", "o", "OnSimulationOptions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tooltip);
    ASSERT_TRUE(NextLayout([&c](const Layout& l) { return l.contains(c.control); }));
    const Rect r = layout_[c.control];
    Xdo({"mousemove", std::to_string(r.cx()), std::to_string(r.cy())});
    EXPECT_TRUE(NextLayout([&c](const Layout& l) {
      for (const auto& [name, rect] : l)
        if (name.rfind("tooltip/", 0) == 0 && name.find(c.tooltip) != std::string::npos)
          return true;
      return false;
    })) << "no tooltip names the key";
    const int before = Calls(c.call);
    Xdo({"key", c.key});
    Settle();
    EXPECT_EQ(Calls(c.call), before + 1) << "the key does not do what the control does";
  }
  EXPECT_TRUE(layout_.contains("dialog")) << "o did not open the panel";
  Xdo({"key", "Escape"});
  Xdo({"mousemove", "40", "40"});
  EXPECT_EQ(Quit(), 0) << Read(PathOf("stderr"));
}

// Ctrl+A selects all of the duration editor's text, so that what is typed replaces it, with or
// without a pause after the click, and however the X events of Ctrl+A come: Ctrl may be let go
// before A, and a loaded machine reads both in one go.
TEST_F(WindowPlayerTest, CtrlASelectsAllOfTheEditor) {
  StartPlayer();
  Xdo({"key", "space"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("play"); }));
  enum class Way { AsItComes, AfterAPause, ReadAtOnce };
  int sent = 0;
  for (const Way way : {Way::AsItComes, Way::AfterAPause, Way::ReadAtOnce}) {
    SCOPED_TRACE(static_cast<int>(way));
    Click("duration");
    if (way == Way::AfterAPause) Settle();
    if (way == Way::ReadAtOnce) {
      // As a hand does it: Ctrl held first, then A pressed and Ctrl let go before A, these
      // three read in one go (the player stopped while X queues them).
      Xdo({"keydown", "ctrl"});
      Settle();
      ASSERT_EQ(::kill(pid_, SIGSTOP), 0);
      Xdo({"keydown", "a", "keyup", "ctrl", "keyup", "a"});
      ASSERT_EQ(::kill(pid_, SIGCONT), 0);
    } else {
      Xdo({"key", "ctrl+a"});
    }
    Xdo({"type", std::to_string(12 + sent)});
    Xdo({"key", "Return"});
    Settle();
    ++sent;
    EXPECT_EQ(Calls("OnEditorChanged"), sent)
        << "the text typed did not replace the old" << Read(PathOf("log"));
    EXPECT_FALSE(layout_.contains("note")) << "refused: the text typed was added to the old";
    EXPECT_TRUE(layout_.contains("play")) << "a of Ctrl+A reached the player's keys";
    Click("view");
    Settle();
  }
  Xdo({"mousemove", "40", "40"});
  EXPECT_EQ(Quit(), 0) << Read(PathOf("stderr"));
}

// Nothing on the bar moves as play turns into pause or the loop mode changes: the controls
// keep their rectangles, and the pixels left of the loop button stay as they were while its
// icon changes.
TEST_F(WindowPlayerTest, TheBarKeepsStillAsItsButtonsChange) {
  StartPlayer();
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("pause"); }));
  Layout playing = layout_;
  Xdo({"key", "space"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("play"); }));
  Layout paused = layout_;
  EXPECT_EQ(paused["play"].x, playing["pause"].x);
  EXPECT_EQ(paused["play"].w, playing["pause"].w);
  playing.erase("pause");
  paused.erase("play");
  ASSERT_EQ(playing.size(), paused.size());
  for (const auto& [name, r] : paused) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(playing.contains(name));
    const Rect p = playing[name];
    EXPECT_TRUE(p.x == r.x && p.y == r.y && p.w == r.w && p.h == r.h);
  }

  // The view stands still now; the pointer is away from the bar.
  Settle();
  const Rect bar = layout_["bar"], loop = layout_["loop"];
  const Rect left{bar.x, bar.y, loop.x - bar.x, bar.h};
  std::vector<unsigned char> before = Shot();
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    Xdo({"key", "l"});
    std::vector<unsigned char> after;
    const auto until = Clock::now() + std::chrono::seconds(3);
    int changed = 0;
    while (changed == 0 && Clock::now() < until) {
      after = Shot();
      changed = Differing(before, after, loop);
    }
    EXPECT_GT(changed, 10) << "the loop button's icon did not change";
    EXPECT_EQ(Differing(before, after, left), 0) << "the bar left of the loop button changed";
    before = std::move(after);
  }
  EXPECT_EQ(Quit(), 0) << Read(PathOf("stderr"));
}

// A model dropped on the window is read in the background: the one shown goes on turning, a
// note says what loads, and the import's child runs meanwhile. Escape cancels the load, its
// child ended, and neither quits nor changes the model; a second drop while one loads replaces
// it. The import is made to take its time.
TEST_F(WindowPlayerTest, DroppedModelLoadsInTheBackground) {
  std::ofstream(PathOf("first.obj")) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  std::ofstream(PathOf("second.obj")) << "v 0 0 0\nv 2 0 0\nv 0 1 0\nf 1 2 3\n";
  ::setenv("NUV_TEST_IMPORT_DELAY_MS", "4000", 1);
  StartPlayer();
  ::unsetenv("NUV_TEST_IMPORT_DELAY_MS");
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("pause"); }));
  XClient x;
  ASSERT_TRUE(x.Open(server_->Display())) << x.Error();
  const unsigned long window = x.FindWindow("nuvhost");
  ASSERT_NE(window, 0u) << x.Error();
  const Rect view = layout_["view"];

  ASSERT_TRUE(x.DropFile(window, PathOf("first.obj"), view.cx(), view.cy())) << x.Error();
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("loading"); }));
  EXPECT_EQ(ChildrenOf(pid_), 1) << "no import under way";
  EXPECT_TRUE(ViewChanges(Shot())) << "the view stopped while the model loads";
  EXPECT_TRUE(layout_.contains("loading"));
  Xdo({"key", "Escape"});
  EXPECT_TRUE(NextLayout([](const Layout& l) { return !l.contains("loading"); }));
  EXPECT_FALSE(Wait(pid_, std::chrono::milliseconds(300))) << "Escape on a load quit";
  EXPECT_EQ(ChildrenOf(pid_), 0) << "the import's child is still there";
  EXPECT_EQ(x.NameOf(window), "built-in scene - nuvhost");

  ASSERT_TRUE(x.DropFile(window, PathOf("first.obj"), view.cx(), view.cy())) << x.Error();
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("loading"); }));
  ASSERT_TRUE(x.DropFile(window, PathOf("second.obj"), view.cx(), view.cy())) << x.Error();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(ChildrenOf(pid_), 1) << "the first import goes on beside the second";
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (x.NameOf(window) != "second.obj - nuvhost" && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(x.NameOf(window), "second.obj - nuvhost");
  EXPECT_TRUE(NextLayout([](const Layout& l) { return !l.contains("loading"); }));
  Settle();
  EXPECT_EQ(x.NameOf(window), "second.obj - nuvhost") << "the first load came after";
  Xdo({"mousemove", "400", "300"});
  EXPECT_EQ(Quit(), 0) << Read(PathOf("stderr"));
}

// On a screen of twice the density (Xft.dpi 192, as a desktop sets it), --size is in the
// desktop's units: twice the pixels. The bar's controls all fit, and the settings panel stays
// inside the window as it shrinks to its least.
TEST_F(WindowPlayerTest, HighDensityScreen) {
  XServer dense;
  std::string problem;
  ASSERT_TRUE(dense.Start(problem, {"2560x1600x24", "-dpi", "192"})) << problem;
  // The player and xdotool on that server for this test; the X client closed before it ends.
  struct OnDisplay {
    explicit OnDisplay(const std::string& display) { ::setenv("DISPLAY", display.c_str(), 1); }
    ~OnDisplay() { ::setenv("DISPLAY", server_->Display().c_str(), 1); }
    OnDisplay(const OnDisplay&) = delete;
    OnDisplay& operator=(const OnDisplay&) = delete;
  } onDense(dense.Display());
  XClient x;
  ASSERT_TRUE(x.Open(dense.Display())) << x.Error();
  ASSERT_TRUE(x.SetResources("Xft.dpi:\t192\n"));
  StartPlayer();
  const Rect shown = layout_["window"];
  EXPECT_EQ(shown.w, 1600);
  EXPECT_EQ(shown.h, 1200);
  const Rect bar = layout_["bar"];
  EXPECT_EQ(bar.y + bar.h, shown.h);
  EXPECT_GE(bar.h, 70) << "the bar is not scaled";
  for (const char* name : {"begin", "duration", "progress", "options"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(layout_.contains(name));
    EXPECT_LE(layout_[name].x + layout_[name].w, shown.w);
  }
  const unsigned long window = x.FindWindow("nuvhost");
  ASSERT_NE(window, 0u) << x.Error();
  const std::pair<int, int> least = x.MinimumSize(window);
  const int width = least.first, height = least.second;
  Xdo({"key", "o"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("dialog/ValidateButton"); }));
  // Into the bottom right corner, then the window at its least.
  const Rect panel = layout_["dialog"];
  Xdo({"mousemove", std::to_string(panel.x + 80), std::to_string(panel.y + 12), "mousedown", "1",
       "mousemove", "1500", "1000", "mousemove", "1590", "1190", "mouseup", "1"});
  ASSERT_TRUE(NextLayout([&](const Layout& l) {
    const auto moved = l.find("dialog");
    return moved != l.end() && moved->second.x > panel.x;
  }));
  Xdo({"search", "--name", "nuvhost", "windowsize", std::to_string(width), std::to_string(height)});
  EXPECT_TRUE(NextLayout([&](const Layout& l) {
    const auto kept = l.find("dialog");
    const auto all = l.find("window");
    return kept != l.end() && all != l.end() && all->second.w == width &&
           kept->second.x + kept->second.w <= width && kept->second.y + kept->second.h <= height &&
           l.contains("dialog/ValidateButton");
  })) << "the panel is not kept inside the window";
  Xdo({"key", "Escape"});
  Xdo({"mousemove", "40", "40"});
  EXPECT_EQ(Quit(), 0) << Read(PathOf("stderr"));
}

// A frame in which only the UI changes shows the picture kept from the last one instead of
// drawing the view again; a new camera or a change of the scene's look draws it.
TEST_F(WindowPlayerTest, UiOnlyFramesShowTheKeptView) {
  const Invocation invocation = CommandLine::Parse(
      std::vector<std::string>{"play", "--window", "--size", "800x600", "--settings-dir",
                               PathOf("settings"), "--modules", NUVHOST_MODULE_DIR});
  std::string reason;
  const std::unique_ptr<WindowPlayer> window = WindowPlayer::Open(invocation, reason);
  ASSERT_TRUE(window) << reason;
  PlayerRun run(invocation, NUVApplicationHost::Clock::Virtual, true, WindowPlayer::ProcAddress);
  run.Open();
  window->Attach(run);
  const ViewRenderer& renderer = *run.Renderer();
  const Rect view{0, 0, 800, 560};
  window->DrawFrame();
  const std::vector<unsigned char> drawn = Shot();
  const int frames = renderer.FramesDrawn();
  for (int i = 0; i < 3; ++i) window->DrawFrame();
  EXPECT_EQ(renderer.FramesDrawn(), frames) << "a UI-only frame drew the view";
  EXPECT_EQ(Differing(drawn, Shot(), view), 0) << "the kept picture is not what was drawn";

  // The grid shown: the next frame shows it.
  run.ToggleGrid();
  window->DrawFrame();
  window->DrawFrame();
  const std::vector<unsigned char> grid = Shot();
  EXPECT_GT(Differing(drawn, grid, view), 500);
  // The turn moves the camera: each tick's frame draws the view.
  run.Require("Play", [](NUVIMavletPlayerCusto& c) { return c.Play(); });
  const int before = renderer.FramesDrawn();
  NUVApplicationHost::Advance(500);
  window->DrawFrame();
  EXPECT_GT(renderer.FramesDrawn(), before);
  EXPECT_GT(Differing(grid, Shot(), view), 500);
  window->Detach();
  run.Quit();
}

// A note stays its time on the window's clock and goes then: here the error of a command line's
// model that cannot be read, shown over an empty view.
TEST_F(WindowPlayerTest, ANoteGoesAfterItsTime) {
  std::ofstream(PathOf("broken.obj")) << "v 0 0\nf 1 2 9\n";
  const Invocation invocation = CommandLine::Parse(std::vector<std::string>{
      "play", PathOf("broken.obj"), "--window", "--size", "800x600", "--settings-dir",
      PathOf("settings"), "--modules", NUVHOST_MODULE_DIR});
  std::string reason;
  const std::unique_ptr<WindowPlayer> window = WindowPlayer::Open(invocation, reason);
  ASSERT_TRUE(window) << reason;
  PlayerRun run(invocation, NUVApplicationHost::Clock::Virtual, true, WindowPlayer::ProcAddress,
                true);
  EXPECT_NE(run.ModelError().find("broken.obj"), std::string::npos) << run.ModelError();
  EXPECT_TRUE(run.GetScene().Empty());
  run.Open();
  window->Attach(run);
  const auto noted = [&window] {
    window->DrawFrame();
    for (const auto& [name, rect] : window->Layout().Rects())
      if (name == "note") return true;
    return false;
  };
  EXPECT_TRUE(noted());
  NUVApplicationHost::Advance(WindowPlayer::kNoteMs - 100);
  EXPECT_TRUE(noted()) << "the note went before its time";
  NUVApplicationHost::Advance(100);
  EXPECT_FALSE(noted()) << "the note stayed past its time";
  window->Detach();
  run.Quit();
}

// The window's view is the picture the off-screen renderer draws for the same camera and look:
// one renderer, one set of shaders for both, through each context's own GL, in either look
// (the technical one's grid and gizmo; the studio one's contact shadow, captured in the
// window's context). The two software GLs rasterise alike; only edges, whose samples each
// resolves its own way, differ a little.
TEST_F(WindowPlayerTest, ViewIsTheOffScreenPicture) {
  for (const char* look : {"technical", "studio"}) {
    SCOPED_TRACE(look);
    const Invocation invocation = CommandLine::Parse(std::vector<std::string>{
        "play", "--window", "--size", "800x600", "--msaa", "4", "--look", look, "--settings-dir",
        PathOf("settings"), "--modules", NUVHOST_MODULE_DIR});
    std::string reason;
    const std::unique_ptr<WindowPlayer> window = WindowPlayer::Open(invocation, reason);
    ASSERT_TRUE(window) << reason;
    PlayerRun run(invocation, NUVApplicationHost::Clock::Virtual, true, WindowPlayer::ProcAddress);
    run.Open();
    window->Attach(run);
    ViewRenderer& view = *run.Renderer();
    window->DrawFrame();
    const std::vector<unsigned char> shot = Shot();
    ASSERT_EQ(shot.size(), 1280u * 1024 * 3);

    std::vector<std::uint8_t> rgba;
    {
      render::Renderer offScreen(view.Width(), view.Height(), 4);
      ASSERT_TRUE(offScreen.Ok()) << offScreen.Error();
      offScreen.SetLook(view.GetLook());
      offScreen.SetScene(model::MakeBuiltinScene());
      rgba = offScreen.Render(view.FrameCamera());
      ASSERT_FALSE(rgba.empty()) << offScreen.Error();
    }
    // Above the bar, which the UI draws over the view.
    const int rows = view.Height() - 60;
    int differing = 0;
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < view.Width(); ++x) {
        const std::size_t a = (static_cast<std::size_t>(y) * 1280 + x) * 3;
        const std::size_t b = (static_cast<std::size_t>(y) * view.Width() + x) * 4;
        for (int c = 0; c < 3; ++c) {
          if (std::abs(shot[a + c] - rgba[b + c]) > 24) {
            ++differing;
            break;
          }
        }
      }
    }
    EXPECT_LT(differing, view.Width() * rows / 200);
    window->Detach();
    run.Quit();
  }
}

// A transmissive yellow pane in front of a white wall (glTF) is the same in the window as off
// screen: the window's own framebuffer, multisampled, is copied for the pane to show the wall
// through it, tinted yellow.
TEST_F(WindowPlayerTest, TransmissivePaneIsTheOffScreenPicture) {
  std::string bytes;
  const auto put = [&bytes](auto value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
  };
  for (const float z : {-1.0f, 0.0f}) {
    const float half = z < 0.0f ? 2.0f : 1.0f;
    for (const auto& [x, y] :
         {std::pair(-1, -1), std::pair(1, -1), std::pair(1, 1), std::pair(-1, 1)}) {
      put(half * static_cast<float>(x));
      put(half * static_cast<float>(y));
      put(z);
    }
  }
  for (int v = 0; v < 4; ++v) {
    put(0.0f);
    put(0.0f);
    put(1.0f);
  }
  for (const std::uint16_t i : {0, 1, 2, 0, 2, 3}) put(i);
  const std::string gltf =
      R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":156,"uri":"data:application/octet-stream;base64,)" +
      nuvtestsupport::Base64(bytes) +
      R"("}],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},)"
      R"({"buffer":0,"byteOffset":48,"byteLength":48},{"buffer":0,"byteOffset":96,"byteLength":48},)"
      R"({"buffer":0,"byteOffset":144,"byteLength":12}],"accessors":[)"
      R"({"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[-2,-2,-1],"max":[2,2,-1]},)"
      R"({"bufferView":1,"componentType":5126,"count":4,"type":"VEC3","min":[-1,-1,0],"max":[1,1,0]},)"
      R"({"bufferView":2,"componentType":5126,"count":4,"type":"VEC3"},)"
      R"({"bufferView":3,"componentType":5123,"count":6,"type":"SCALAR"}],"materials":[)"
      R"({"extensions":{"KHR_materials_unlit":{}}},)"
      R"({"pbrMetallicRoughness":{"baseColorFactor":[1,1,0,1],"metallicFactor":0,"roughnessFactor":0.2},)"
      R"("extensions":{"KHR_materials_transmission":{"transmissionFactor":1}}}],"meshes":[)"
      R"({"primitives":[{"attributes":{"POSITION":0,"NORMAL":2},"indices":3,"material":0}]},)"
      R"({"primitives":[{"attributes":{"POSITION":1,"NORMAL":2},"indices":3,"material":1}]}],)"
      R"("nodes":[{"mesh":0},{"mesh":1}],"scenes":[{"nodes":[0,1]}],"scene":0})";
  const std::string path = PathOf("pane.gltf");
  std::ofstream(path) << gltf;
  const Invocation invocation = CommandLine::Parse(std::vector<std::string>{
      "play", path, "--window", "--size", "800x600", "--msaa", "4", "--look", "studio",
      "--settings-dir", PathOf("settings"), "--modules", NUVHOST_MODULE_DIR});
  std::string reason;
  const std::unique_ptr<WindowPlayer> window = WindowPlayer::Open(invocation, reason);
  ASSERT_TRUE(window) << reason;
  PlayerRun run(invocation, NUVApplicationHost::Clock::Virtual, true, WindowPlayer::ProcAddress);
  run.Open();
  window->Attach(run);
  ViewRenderer& view = *run.Renderer();
  window->DrawFrame();
  const std::vector<unsigned char> shot = Shot();
  ASSERT_EQ(shot.size(), 1280u * 1024 * 3);
  model::Scene scene;
  std::string error;
  ASSERT_TRUE(model::ModelImport::Load(path, model::ImportLimits{}, scene, error)) << error;
  render::Renderer offScreen(view.Width(), view.Height(), 4);
  ASSERT_TRUE(offScreen.Ok()) << offScreen.Error();
  offScreen.SetLook(view.GetLook());
  offScreen.SetScene(scene);
  const std::vector<std::uint8_t> rgba = offScreen.Render(view.FrameCamera());
  ASSERT_FALSE(rgba.empty()) << offScreen.Error();
  const std::size_t middle =
      (static_cast<std::size_t>(view.Height()) / 2 * 1280 + view.Width() / 2) * 3;
  EXPECT_GT(shot[middle + 1], shot[middle + 2] + 100) << "the wall through the pane, yellow";
  const int rows = view.Height() - 60;
  int differing = 0;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < view.Width(); ++x) {
      const std::size_t a = (static_cast<std::size_t>(y) * 1280 + x) * 3;
      const std::size_t b = (static_cast<std::size_t>(y) * view.Width() + x) * 4;
      for (int c = 0; c < 3; ++c) {
        if (std::abs(shot[a + c] - rgba[b + c]) > 24) {
          ++differing;
          break;
        }
      }
    }
  }
  EXPECT_LT(differing, view.Width() * rows / 200);
  window->Detach();
  run.Quit();
}

// The window's first frame shows a model alike in every unit: the globe in metres as in
// kilometres, and a gigametre or a micrometre one as in units of one, each dropped in the same
// window after the first.
TEST_F(WindowPlayerTest, FirstFrameOfAModelIsTheSameInEveryUnit) {
  auto write = [&](double radius) {
    std::string model = PathOf("globe" + std::to_string(radius) + ".obj");
    std::ofstream(model) << nuvtestsupport::ScaledGlobeObj(radius);
    return model;
  };
  const Invocation invocation = CommandLine::Parse(std::vector<std::string>{
      "play", write(6.371e6), "--window", "--size", "800x600", "--settings-dir", PathOf("settings"),
      "--modules", NUVHOST_MODULE_DIR});
  std::string reason;
  const std::unique_ptr<WindowPlayer> window = WindowPlayer::Open(invocation, reason);
  ASSERT_TRUE(window) << reason;
  PlayerRun run(invocation, NUVApplicationHost::Clock::Virtual, true, WindowPlayer::ProcAddress);
  run.Open();
  window->Attach(run);
  auto shot = [&](double radius) {
    if (radius > 0) run.LoadModel(write(radius));
    window->DrawFrame();
    return Shot();
  };
  const Rect view{0, 0, 800, 560};
  const std::vector<unsigned char> metres = shot(0), kilometres = shot(6371.0);
  ASSERT_EQ(kilometres.size(), 1280u * 1024 * 3);
  // The globe in the middle, brighter than the background in the corner.
  const std::size_t middle = (280u * 1280 + 400) * 3;
  EXPECT_GT(kilometres[middle], kilometres[0] + 60) << "the globe is in view";
  EXPECT_LT(Differing(kilometres, metres, view), view.w * view.h / 200);
  const std::vector<unsigned char> unit = shot(1.0);
  for (const double radius : {1e9, 1e-6})
    EXPECT_LT(Differing(unit, shot(radius), view), view.w * view.h / 200) << radius;
  window->Detach();
  run.Quit();
}

// h, ? and F1 each show the help over the view, listing the window's bindings as --help does,
// and close it again, as Escape does; typed into a text field, they are text.
TEST_F(WindowPlayerTest, HelpShowsTheBindingsAndCloses) {
  StartPlayer();
  Xdo({"key", "space"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("play"); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::vector<unsigned char> without = Shot();
  // The help's first frame only measures it (the UI shows a panel that fits itself from its
  // second frame): shown once its rows lie within it.
  const auto shown = [](const Layout& l) {
    const auto help = l.find("help");
    if (help == l.end() || help->second.h <= 0) return false;
    for (const auto& [name, r] : l)
      if (name.starts_with("help/") &&
          (r.h <= 0 || r.y < help->second.y || r.y + r.h > help->second.y + help->second.h))
        return false;
    return true;
  };
  const auto hidden = [](const Layout& l) { return !l.contains("help"); };
  for (const char* key : {"h", "question", "F1"}) {
    SCOPED_TRACE(key);
    Xdo({"key", key});
    ASSERT_TRUE(NextLayout(shown));
    const Rect help = layout_["help"];
    std::vector<std::string> rows;
    for (const auto& [name, r] : layout_)
      if (name.starts_with("help/")) rows.push_back(name.substr(5));
    std::vector<std::string> table;
    for (const WindowBindings::Binding& binding : WindowBindings::All())
      table.emplace_back(binding.input);
    std::sort(table.begin(), table.end());
    EXPECT_EQ(rows, table) << "the help does not list the bindings";
    EXPECT_NE(std::string(CommandLine::Usage()).find(WindowBindings::Text()), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GT(Differing(without, Shot(), help), help.w * help.h / 4) << "no help on the screen";
    Xdo({"key", "Escape"});
    ASSERT_TRUE(NextLayout(hidden));
    Xdo({"key", key});
    ASSERT_TRUE(NextLayout(shown));
    Xdo({"key", key});
    ASSERT_TRUE(NextLayout(hidden));
  }
  Click("duration");
  Xdo({"type", "h?"});
  Xdo({"key", "F1"});
  Settle();
  EXPECT_FALSE(layout_.contains("help")) << "a key typed into the editor opened the help";
  Xdo({"key", "Return"});
  Xdo({"mousemove", "400", "300"});
  EXPECT_EQ(Quit(), 0) << Read(PathOf("stderr"));
}

// At the least size the window asks for, the help still shows every binding, within the view
// above the bar: its text gets smaller rather than run past the window.
TEST_F(WindowPlayerTest, HelpFitsTheLeastWindow) {
  StartPlayer();
  XClient x;
  ASSERT_TRUE(x.Open(server_->Display())) << x.Error();
  const unsigned long window = x.FindWindow("nuvhost");
  ASSERT_NE(window, 0u) << x.Error();
  const auto [width, height] = x.MinimumSize(window);
  ASSERT_GT(width, 0) << "no least size";
  Xdo({"search", "--name", "nuvhost", "windowsize", std::to_string(width), std::to_string(height)});
  ASSERT_TRUE(NextLayout([w = width](const Layout& l) {
    const auto bar = l.find("bar");
    return bar != l.end() && bar->second.w == w;
  }));
  Xdo({"mousemove", "40", "40", "key", "h"});
  const Rect view = layout_["view"];
  // Once the help has measured itself (its first frames).
  EXPECT_TRUE(NextLayout([&view](const Layout& l) {
    const auto help = l.find("help");
    if (help == l.end()) return false;
    const Rect h = help->second;
    if (h.h <= 0 || h.x < view.x || h.y < view.y || h.x + h.w > view.x + view.w ||
        h.y + h.h > view.y + view.h)
      return false;
    for (const auto& [name, r] : l)
      if (name.starts_with("help/") &&
          (r.h <= 0 || r.y < h.y || r.y + r.h > h.y + h.h || r.x + r.w > h.x + h.w))
        return false;
    return true;
  })) << "the help runs past the view";
  int rows = 0;
  for (const auto& [name, r] : layout_) rows += name.starts_with("help/") ? 1 : 0;
  EXPECT_EQ(rows, static_cast<int>(WindowBindings::All().size()));
  Xdo({"key", "h"});
  EXPECT_EQ(Quit(), 0) << Read(PathOf("stderr"));
}

// r puts the camera back where the turn starts from, after an orbit took it elsewhere.
TEST_F(WindowPlayerTest, ResetGivesBackTheStartView) {
  StartPlayer();
  Xdo({"key", "space"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("play"); }));
  Xdo({"key", "Home"});
  // The view at the turn's beginning, once two shots agree.
  std::vector<unsigned char> start = Shot();
  for (int tries = 0; tries < 10; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<unsigned char> next = Shot();
    const bool settled = Differing(start, next, layout_["view"]) == 0;
    start = std::move(next);
    if (settled) break;
  }
  Xdo({"mousemove", "300", "300", "mousedown", "1", "mousemove", "350", "330", "mousemove", "420",
       "360", "mouseup", "1"});
  ASSERT_TRUE(ViewChanges(start)) << "the drag did not move the camera";
  Xdo({"mousemove", "400", "300", "key", "r"});
  int left = -1;
  for (int tries = 0; tries < 15 && (left < 0 || left >= 20); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    left = Differing(start, Shot(), layout_["view"]);
  }
  // The turn's own pose at its beginning may differ from the start view in the last bits: a
  // few pixels along edges.
  EXPECT_LT(left, 20) << "r does not give back the start view";
  EXPECT_EQ(Quit(), 0) << Read(PathOf("stderr"));
}

// f and F11 each fill the screen with the window, and give it back its size and place.
TEST_F(WindowPlayerTest, FullScreenAndBack) {
  StartPlayer();
  XClient x;
  ASSERT_TRUE(x.Open(server_->Display())) << x.Error();
  const unsigned long window = x.FindWindow("nuvhost");
  ASSERT_NE(window, 0u) << x.Error();
  Xdo({"search", "--name", "nuvhost", "windowmove", "40", "30"});
  const XClient::Geometry windowed{40, 30, 800, 600};
  const auto geometry = [&](const XClient::Geometry& wanted) {
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (!(x.GeometryOf(window) == wanted) && Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return x.GeometryOf(window);
  };
  ASSERT_EQ(geometry(windowed), windowed);
  for (const char* key : {"f", "F11"}) {
    SCOPED_TRACE(key);
    Xdo({"mousemove", "400", "300", "key", key});
    EXPECT_EQ(geometry({0, 0, 1280, 1024}), (XClient::Geometry{0, 0, 1280, 1024}));
    ASSERT_TRUE(NextLayout([](const Layout& l) {
      const auto bar = l.find("bar");
      return bar != l.end() && bar->second.w == 1280 && bar->second.y + bar->second.h == 1024;
    })) << "the bar is not laid out along the screen's bottom";
    Xdo({"key", key});
    EXPECT_EQ(geometry(windowed), windowed);
    ASSERT_TRUE(NextLayout([](const Layout& l) {
      const auto bar = l.find("bar");
      return bar != l.end() && bar->second.w == 800;
    }));
  }
  Xdo({"mousemove", "400", "300"});
  EXPECT_EQ(Quit(), 0) << Read(PathOf("stderr"));
}

// Ctrl+O opens the window's chooser on the folder of the model shown, listing its folders and
// model files only; a double click goes into a folder, a click and Open open a file, which then
// plays and heads the recent files, listed the next time. Keys typed into its field are the
// field's; Escape closes it, and a file that cannot be read leaves the model shown as it was.
TEST_F(WindowPlayerTest, CtrlOOpensAModelFromTheChooser) {
  std::filesystem::create_directories(dir_ / "models" / "sub");
  const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  std::ofstream(PathOf("models/a.obj")) << triangle;
  std::ofstream(PathOf("models/b.STL")) << "solid b\nendsolid b\n";
  std::ofstream(PathOf("models/notes.txt")) << "not a model\n";
  std::ofstream(PathOf("models/broken.obj")) << "v 0 0\nf 1 2 9\n";
  std::ofstream(PathOf("models/sub/c.obj")) << triangle;
  StartPlayer({PathOf("models/a.obj")});
  XClient x;
  ASSERT_TRUE(x.Open(server_->Display())) << x.Error();
  const unsigned long window = x.FindWindow("nuvhost");
  ASSERT_NE(window, 0u) << x.Error();
  ASSERT_TRUE(Titled(x, window, "a.obj - nuvhost"));
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("pause"); }));

  Xdo({"key", "ctrl+o"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("browser/entry/sub"); }));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a.obj", "b.STL", "broken.obj", "sub"}));
  EXPECT_FALSE(layout_.contains("browser/recent/1"));
  // The field has the keyboard: a space is no pause, a q no quit.
  Xdo({"type", "q "});
  Settle();
  EXPECT_TRUE(layout_.contains("pause")) << "a key typed into the chooser paused the turn";
  EXPECT_FALSE(Wait(pid_, std::chrono::milliseconds(100))) << "q typed into the chooser quit";
  Xdo({"key", "BackSpace", "BackSpace"});
  const Rect sub = layout_["browser/entry/sub"];
  Xdo({"mousemove", std::to_string(sub.cx()), std::to_string(sub.cy()), "click", "--repeat", "2",
       "--delay", "80", "1"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("browser/entry/c.obj"); }));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"c.obj"}));
  Click("browser/entry/c.obj");
  Settle();
  Click("browser/open");
  ASSERT_TRUE(Titled(x, window, "c.obj - nuvhost"));
  EXPECT_TRUE(NextLayout([](const Layout& l) { return !l.contains("browser"); }));
  {
    std::ifstream recent(PathOf("state/nuvhost/recent-models"));
    std::string first, second;
    std::getline(recent, first);
    std::getline(recent, second);
    EXPECT_EQ(first, PathOf("models/sub/c.obj"));
    EXPECT_EQ(second, PathOf("models/a.obj"));
  }

  // Again: on c.obj's folder, the two models in the recent files; Escape closes it, quitting
  // nothing.
  Xdo({"mousemove", "400", "300", "key", "ctrl+o"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("browser/recent/1"); }));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"c.obj"}));
  Xdo({"key", "Escape"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return !l.contains("browser"); }));
  EXPECT_FALSE(Wait(pid_, std::chrono::milliseconds(300))) << "Escape on the chooser quit";

  // A path typed into the field, of a file that cannot be read.
  Xdo({"key", "ctrl+o"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("browser/path"); }));
  Xdo({"type", PathOf("models/broken.obj")});
  Xdo({"key", "Return"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("note"); }));
  EXPECT_FALSE(layout_.contains("browser"));
  EXPECT_EQ(x.NameOf(window), "c.obj - nuvhost") << "the model shown changed";
  EXPECT_TRUE(layout_.contains("pause")) << "the model shown stopped playing";
  Xdo({"mousemove", "400", "300"});
  EXPECT_EQ(Quit(), 0) << Read(PathOf("stderr"));
}

#ifdef NUVHOST_FAKE_PORTAL
// Where the session bus has the desktop's portal, Ctrl+O asks it for a model file (titled, with
// a filter of the model files), and the file it answers plays; cancelled there, nothing changes
// and the window shows no chooser of its own, which shows when the portal fails. The portal is a
// stand-in on a bus of the test's.
TEST_F(WindowPlayerTest, CtrlOAsksTheDesktopsPortal) {
  if (!OnPath("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is missing (scripts/setup installs it)";
  std::filesystem::create_directories(dir_ / "models");
  std::ofstream(PathOf("models/chosen.obj")) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  const std::string socket = PathOf("bus");
  std::ofstream(PathOf("bus.conf"))
      << "<busconfig><type>session</type><listen>unix:path=" << socket
      << "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
  // Each ended by its pid, the portal first.
  struct Ended {
    std::vector<pid_t> pids;
    ~Ended() {
      for (auto it = pids.rbegin(); it != pids.rend(); ++it) {
        ::kill(*it, SIGTERM);
        Wait(*it, std::chrono::seconds(5));
      }
    }
  } ended;
  ended.pids.push_back(
      Spawn({"dbus-daemon", "--nofork", "--config-file=" + PathOf("bus.conf")}, -1, ""));
  ASSERT_GT(ended.pids.back(), 0);
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(socket) && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(std::filesystem::exists(socket)) << "the bus did not start";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
  // A portal answering `answer`, ready once it owns its name.
  const auto portal = [&](const std::string& answer) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    const pid_t pid = Spawn({NUVHOST_FAKE_PORTAL, answer}, fds[1], PathOf("portal.err"));
    ::close(fds[1]);
    ended.pids.push_back(pid);
    char ready[6] = {};
    pollfd fd{fds[0], POLLIN, 0};
    const bool ok = pid > 0 && ::poll(&fd, 1, 10000) > 0 && ::read(fds[0], ready, 5) == 5 &&
                    std::string(ready) == "ready";
    ::close(fds[0]);
    return ok;
  };
  ASSERT_TRUE(portal(PathOf("models/chosen.obj"))) << Read(PathOf("portal.err"));
  StartPlayer();
  XClient x;
  ASSERT_TRUE(x.Open(server_->Display())) << x.Error();
  const unsigned long window = x.FindWindow("nuvhost");
  ASSERT_NE(window, 0u) << x.Error();

  Xdo({"key", "ctrl+o"});
  EXPECT_TRUE(Titled(x, window, "chosen.obj - nuvhost")) << Read(PathOf("stderr"));
  EXPECT_EQ(Read(PathOf("portal.err")), "OpenFile Open a model [3D models] [All files]\n");
  EXPECT_FALSE(layout_.contains("browser"));

  // Cancelled there.
  ::kill(ended.pids.back(), SIGTERM);
  Wait(ended.pids.back(), std::chrono::seconds(5));
  ended.pids.pop_back();
  ASSERT_TRUE(portal("cancel")) << Read(PathOf("portal.err"));
  Xdo({"key", "ctrl+o"});
  const auto asked = Clock::now() + std::chrono::seconds(10);
  while (Read(PathOf("portal.err")).empty() && Clock::now() < asked)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Read(PathOf("portal.err")), "OpenFile Open a model [3D models] [All files]\n");
  Settle();
  EXPECT_FALSE(layout_.contains("browser")) << "the window's chooser showed after the portal's";
  EXPECT_FALSE(layout_.contains("note"));
  EXPECT_EQ(x.NameOf(window), "chosen.obj - nuvhost");

  // A portal that cannot choose: the window's own chooser, and a note saying why.
  ::kill(ended.pids.back(), SIGTERM);
  Wait(ended.pids.back(), std::chrono::seconds(5));
  ended.pids.pop_back();
  ASSERT_TRUE(portal("fail")) << Read(PathOf("portal.err"));
  Xdo({"key", "ctrl+o"});
  EXPECT_TRUE(NextLayout([](const Layout& l) {
    return l.contains("browser/entry/chosen.obj") && l.contains("note");
  })) << "no chooser of the window's own after the portal failed";
  Xdo({"key", "Escape"});
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  Xdo({"mousemove", "400", "300"});
  EXPECT_EQ(Quit(), 0) << Read(PathOf("stderr"));
}
#endif

// Page Down and Page Up open the next and previous model file of the folder by name, round at
// either end; one that cannot be read says so, the model shown stays, and the next press goes
// on past it.
TEST_F(WindowPlayerTest, PageKeysGoThroughTheFolder) {
  std::filesystem::create_directories(dir_ / "models");
  const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  std::ofstream(PathOf("models/a.obj")) << triangle;
  std::ofstream(PathOf("models/b.obj")) << "v 0 0\nf 1 2 9\n";
  std::ofstream(PathOf("models/c.obj")) << triangle;
  std::ofstream(PathOf("models/d.txt")) << "not a model\n";
  StartPlayer({PathOf("models/a.obj")});
  XClient x;
  ASSERT_TRUE(x.Open(server_->Display())) << x.Error();
  const unsigned long window = x.FindWindow("nuvhost");
  ASSERT_NE(window, 0u) << x.Error();
  ASSERT_TRUE(Titled(x, window, "a.obj - nuvhost"));

  Xdo({"key", "Next"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("note"); }));
  EXPECT_EQ(x.NameOf(window), "a.obj - nuvhost") << "a model that cannot be read replaced it";
  Xdo({"key", "Next"});
  EXPECT_TRUE(Titled(x, window, "c.obj - nuvhost"));
  Xdo({"key", "Next"});
  EXPECT_TRUE(Titled(x, window, "a.obj - nuvhost")) << "no round from the last model";
  Xdo({"key", "Prior"});
  EXPECT_TRUE(Titled(x, window, "c.obj - nuvhost")) << "no round from the first model";
  Xdo({"mousemove", "400", "300"});
  EXPECT_EQ(Quit(), 0) << Read(PathOf("stderr"));
}

// Ctrl+S and Print each save a PNG of the view, without the bar or the notes, into the pictures
// folder, under a new name each (the model's and the time), and a note names the file.
TEST_F(WindowPlayerTest, CtrlSAndPrintSaveAPictureOfTheView) {
  if (!OnPath("convert")) GTEST_SKIP() << "ImageMagick's convert is missing";
  StartPlayer();
  Xdo({"key", "space"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("play"); }));
  Settle();
  const std::string pictures = PathOf("home/Pictures");
  std::vector<std::string> saved;
  for (const char* key : {"ctrl+s", "Print"}) {
    SCOPED_TRACE(key);
    Xdo({"key", key});
    ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("note"); }));
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(pictures))
      files.push_back(entry.path().string());
    // The note goes, so that the next one is seen anew.
    const Rect note = layout_["note"];
    Xdo({"key", "Escape"});
    ASSERT_TRUE(NextLayout([](const Layout& l) { return !l.contains("note"); }));
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), saved.size() + 1) << "not one new file";
    std::string added;
    for (const std::string& file : files)
      if (std::find(saved.begin(), saved.end(), file) == saved.end()) added = file;
    saved.push_back(added);
    EXPECT_TRUE(std::filesystem::path(added).filename().string().starts_with("nuvhost-")) << added;
    EXPECT_EQ(std::filesystem::path(added).extension(), ".png");
    // The picture is the view on the screen: the part above the note and the bar.
    const std::string rgb = PathOf("picture.rgb");
    ASSERT_EQ(RunTool({"convert", added, "-depth", "8", "rgb:" + rgb}), 0);
    const std::string bytes = Read(rgb);
    ASSERT_EQ(bytes.size(), 800u * 600 * 3) << "not a picture of the whole view";
    std::vector<unsigned char> picture(1280u * 1024 * 3, 0);
    for (int y = 0; y < 600; ++y)
      std::copy_n(bytes.begin() + y * 800 * 3, 800 * 3,
                  picture.begin() + static_cast<std::ptrdiff_t>(y) * 1280 * 3);
    const Rect above{0, 0, 800, note.y - 8};
    EXPECT_LT(Differing(picture, Shot(), above), 800 * above.h / 500);
  }
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_NE(saved[0], saved[1]);
  Xdo({"mousemove", "400", "300"});
  EXPECT_EQ(Quit(), 0) << Read(PathOf("stderr"));
}

// R records one turn of the view as it is, in the background, with its progress shown, into
// the videos folder; Escape stops one under way and leaves no file of it.
TEST_F(WindowPlayerTest, RRecordsATurnInTheBackground) {
  std::ofstream(PathOf("settings/RenderingOptionsSettings.toml"))
      << "TurntableAngleValue = 90.0\nTurntableDurationValue = 60.0\n";
  StartPlayer();
  Xdo({"key", "space"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("play"); }));
  const std::string videos = PathOf("home/Videos");
  const auto files = [&videos] {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(videos, error), end; !error && it != end;
         it.increment(error))
      names.push_back(it->path().string());
    return names;
  };
  // A minute's turn: stopped long before its end.
  Xdo({"key", "R"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("recording"); }))
      << Read(PathOf("stderr"));
  EXPECT_EQ(ChildrenOf(pid_), 1) << "no record under way";
  EXPECT_EQ(files().size(), 1u);
  Xdo({"key", "Escape"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return !l.contains("recording"); }));
  EXPECT_EQ(ChildrenOf(pid_), 0) << "the record is still there";
  EXPECT_TRUE(files().empty()) << "the stopped recording left a file";
  EXPECT_FALSE(Wait(pid_, std::chrono::milliseconds(300))) << "Escape on a recording quit";

  // A turn of 1 s, made with the bar's editor.
  Click("duration");
  Xdo({"key", "End", "BackSpace", "BackSpace", "BackSpace"});
  Xdo({"type", "1"});
  Xdo({"key", "Return"});
  Xdo({"mousemove", "200", "100", "key", "R"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("recording"); }));
  ASSERT_TRUE(NextLayout([](const Layout& l) { return !l.contains("recording"); },
                         std::chrono::seconds(60)));
  ASSERT_EQ(files().size(), 1u);
  const std::string video = files()[0];
  EXPECT_TRUE(std::filesystem::path(video).filename().string().starts_with("nuvhost-")) << video;
  EXPECT_EQ(std::filesystem::path(video).extension(), ".mp4");
  const std::string bytes = Read(video);
  ASSERT_GT(bytes.size(), 1000u);
  EXPECT_EQ(bytes.substr(4, 4), "ftyp") << "not an MP4 file";
  EXPECT_TRUE(layout_.contains("note"));
  if (OnPath("ffprobe")) {
    const std::string out = PathOf("probe");
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t probe =
        Spawn({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
               "stream=width,height,nb_read_frames", "-of", "csv=p=0", video},
              fd, "");
    ::close(fd);
    ASSERT_EQ(Wait(probe, std::chrono::seconds(20)), 0);
    // The window's size, and one second of the turn: a frame for each tick from 0 to 29 of 34 ms.
    EXPECT_EQ(Read(out), "800,600,30\n");
  }
  Xdo({"mousemove", "200", "100"});
  EXPECT_EQ(Quit(), 0) << Read(PathOf("stderr"));
}

// --window without a display is an error that says so, and so is a model that cannot be read
// without one, each in a line of standard error.
TEST(WindowPlayerDisplay, WindowWithoutADisplayIsAnError) {
  nuvtestsupport::TempDir temp;
  ASSERT_TRUE(temp.Make("nuvhost_window")) << temp.Error();
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0)
      env.push_back(entry);
  }
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string err = temp.Path() + "/stderr", broken = temp.Path() + "/broken.obj";
  std::ofstream(broken) << "v 0 0\nf 1 2 9\n";
  for (const auto& [option, said] :
       {std::pair<std::string, std::string>{"--window", "--window: no display"},
        {broken, "broken.obj"}}) {
    SCOPED_TRACE(option);
    const pid_t pid = Spawn({NUVHOST_BINARY, "play", option, "--settings-dir", temp.Path(),
                             "--modules", NUVHOST_MODULE_DIR},
                            -1, err, envp.data());
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid, std::chrono::seconds(30)), 1);
    std::ifstream in(err);
    std::string line, more;
    std::getline(in, line);
    EXPECT_NE(line.find(said), std::string::npos) << line;
    EXPECT_FALSE(std::getline(in, more)) << more;
  }
}

// A model that cannot be read leaves the one shown; one that can replaces it, framed and bound.
TEST(WindowPlayerModels, LoadModelKeepsTheSceneOnFailure) {
  nuvtestsupport::TempDir temp;
  ASSERT_TRUE(temp.Make("nuvhost_window")) << temp.Error();
  const std::string dir = temp.Path();
  std::ofstream(dir + "/broken.obj") << "v 0 0\nf 1 2 9\n";
  std::ofstream(dir + "/one.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  const std::vector<std::string> words = {"play", "--settings-dir", dir, "--modules",
                                          NUVHOST_MODULE_DIR};
  const Invocation invocation = CommandLine::Parse(words);
  PlayerRun run(invocation, NUVApplicationHost::Clock::Virtual, true);
  run.Open();
  // The scene told apart by its size: its geometry went to the GL.
  auto size = [&run] { return run.GetScene().Max() - run.GetScene().Min(); };
  const glm::vec3 builtIn = size();
  ASSERT_NE(builtIn, glm::vec3(1.0f, 1.0f, 0.0f));
  EXPECT_THROW(run.LoadModel(dir + "/broken.obj"), HostError);
  EXPECT_THROW(run.LoadModel(dir + "/missing.obj"), HostError);
  EXPECT_EQ(size(), builtIn);
  run.LoadModel(dir + "/one.obj");
  EXPECT_EQ(size(), glm::vec3(1.0f, 1.0f, 0.0f));
  // Bound again: the turn plays on the new model.
  EXPECT_EQ(run.Call("Play", [](NUVIMavletPlayerCusto& c) { return c.Play(); }), S_OK);
  run.Quit();
}

// Whether the turn goes about `up` on the virtual clock: the line of sight turns, keeping its
// angle to the axis.
bool TurnsAbout(PlayerRun& run, const glm::vec3& up) {
  const auto sight = [&run] {
    const model::Camera camera = ViewScene::CameraOf(*run.Viewer()->GetMain3DViewpoint());
    return glm::vec3(camera.sight[0], camera.sight[1], camera.sight[2]);
  };
  const glm::vec3 before = sight();
  NUVApplicationHost::Advance(1500);
  const glm::vec3 after = sight();
  return glm::length(after - before) > 0.05f &&
         std::abs(glm::dot(before, up) - glm::dot(after, up)) < 1e-3f;
}

// A new up axis binds the turn again to its start view, whether it plays forward, backward or
// is paused, and it goes on from where it was as it went; a model read with --up turns about that
// axis.
TEST(WindowPlayerModels, TheTurnFollowsANewUpAxis) {
  nuvtestsupport::TempDir temp;
  ASSERT_TRUE(temp.Make("nuvhost_window")) << temp.Error();
  const std::string dir = temp.Path();
  std::ofstream(dir + "/corner.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 1 2 4\n";
  using Action = PlayerActions::Action;
  const glm::vec3 x(1.0f, 0.0f, 0.0f);
  for (const auto& [start, state] :
       {std::pair{Action::Play, 3}, std::pair{Action::PlayBack, 1}, std::pair{Action::Pause, 2}}) {
    SCOPED_TRACE(state);
    const Invocation invocation = CommandLine::Parse(
        std::vector<std::string>{"play", "--settings-dir", dir, "--modules", NUVHOST_MODULE_DIR});
    PlayerRun run(invocation, NUVApplicationHost::Clock::Virtual, true);
    run.Open();
    PlayerActions::Do(run, Action::Play);
    NUVApplicationHost::Advance(3000);
    PlayerActions::Do(run, start);
    const int index = run.Status().Index();
    // +X, which the turn's first axis (a Z or a Y) is not.
    for (int i = 0; i < 6 && run.GetScene().Up() != x; ++i)
      EXPECT_EQ(PlayerActions::Do(run, Action::NextUp).rfind("up axis", 0), 0u);
    ASSERT_EQ(run.GetScene().Up(), x);
    EXPECT_EQ(run.Status().State(), state);
    EXPECT_EQ(run.Status().Index(), index) << "the turn did not go on from where it was";
    if (state == 2) PlayerActions::Do(run, Action::Play);
    EXPECT_TRUE(TurnsAbout(run, x));
    run.Quit();
  }

  const Invocation invocation = CommandLine::Parse(std::vector<std::string>{
      "play", "--up", "-X", "--settings-dir", dir, "--modules", NUVHOST_MODULE_DIR});
  PlayerRun run(invocation, NUVApplicationHost::Clock::Virtual, true);
  run.Open();
  run.LoadModel(dir + "/corner.obj");
  PlayerActions::Do(run, Action::Play);
  EXPECT_TRUE(TurnsAbout(run, x));
  run.Quit();
}

// The speed buttons say the duration they made, in steps of 2 s, as the editor shows it; at the
// fastest a further press says the same again.
TEST(WindowPlayerModels, SpeedButtonsTellTheNewDuration) {
  nuvtestsupport::TempDir temp;
  ASSERT_TRUE(temp.Make("nuvhost_window")) << temp.Error();
  const Invocation invocation = CommandLine::Parse(std::vector<std::string>{
      "play", "--duration", "3", "--settings-dir", temp.Path(), "--modules", NUVHOST_MODULE_DIR});
  PlayerRun run(invocation, NUVApplicationHost::Clock::Virtual, true);
  run.Open();
  PlayerBar bar(run);
  using Action = PlayerActions::Action;
  const struct {
    Action action;
    const char* note;
    const char* editor;
  } cases[] = {
      {Action::SpeedDown, "Duration of a turn: 5 s", "5"},
      {Action::SpeedUp, "Duration of a turn: 3 s", "3"},
      {Action::SpeedUp, "Duration of a turn: 1 s", "1"},
      {Action::SpeedUp, "Duration of a turn: 1 s", "1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bar.Do(c.action), c.note);
    EXPECT_EQ(bar.EditorText(), c.editor);
  }
  run.Quit();
}

}  // namespace
}  // namespace nuvhost

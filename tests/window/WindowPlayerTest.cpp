// nuvhost play in a real window on an X server of the test's own: real X input through
// xdotool (XTEST), real pixels through ImageMagick's import, positions from --print-layout.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glm/vec3.hpp>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ScaledGlobe.h"
#include "TempDir.h"
#include "XClient.h"
#include "core/CommandLine.h"
#include "core/HostError.h"
#include "player/PlayerRun.h"
#include "player/ViewRenderer.h"
#include "render/BuiltinScene.h"
#include "render/Renderer.h"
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
// by its pid.
class XServer {
 public:
  bool Start(std::string& problem) {
    if (!OnPath("Xvfb") || !OnPath("xdotool") || !OnPath("import")) {
      problem = "Xvfb, xdotool or ImageMagick's import is missing (scripts/setup installs them)";
      return false;
    }
    int fds[2];
    if (::pipe(fds) != 0) return false;
    pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0",
                  "1280x1024x24"},
                 -1, "");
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
    server_ = new XServer;
    if (!server_->Start(problem_)) return;
    ::setenv("DISPLAY", server_->Display().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
  }
  static void TearDownTestSuite() {
    server_->Stop();
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    if (!problem_.empty()) GTEST_SKIP() << problem_;
    ASSERT_TRUE(temp_.Make("nuvhost_window")) << temp_.Error();
    dir_ = temp_.Path();
    std::filesystem::create_directories(dir_ / "settings");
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
  // layout_), for up to 10 s.
  template <typename Wanted>
  bool NextLayout(Wanted wanted) {
    if (!layout_.empty() && wanted(layout_)) return true;
    const auto until = Clock::now() + std::chrono::seconds(10);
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

  static XServer* server_;
  static std::string problem_;
  nuvtestsupport::TempDir temp_;
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int out_ = -1;
  std::string pending_;
  Layout layout_;
};

XServer* WindowPlayerTest::server_ = nullptr;
std::string WindowPlayerTest::problem_;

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

  // A duration the turntable refuses is shown as an error over the bar.
  Click("duration");
  Xdo({"key", "End", "BackSpace", "BackSpace", "BackSpace", "BackSpace"});
  Xdo({"type", "--", "-5"});
  Xdo({"key", "Return"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("note"); }))
      << Read(PathOf("log"));
  EXPECT_NE(Read(PathOf("log")).find(R"("call":"OnEditorChanged","status":"E_FAIL")"),
            std::string::npos);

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
  const auto binds = [this] {
    const std::string log = Read(PathOf("log"));
    int count = 0;
    for (std::size_t at = log.find(R"("call":"Init path")"); at != std::string::npos;
         at = log.find(R"("call":"Init path")", at + 1))
      ++count;
    return count;
  };
  EXPECT_EQ(binds(), 1);
  Xdo({"key", "space"});
  ASSERT_TRUE(NextLayout([](const Layout& l) { return l.contains("pause"); }));
  EXPECT_EQ(binds(), 2);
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

// The window's view is the picture the off-screen renderer draws for the same camera and look:
// one renderer, one set of shaders for both, through each context's own GL. The two software
// GLs rasterise alike; only edges, whose samples each resolves its own way, differ a little.
TEST_F(WindowPlayerTest, ViewIsTheOffScreenPicture) {
  const Invocation invocation = CommandLine::Parse(std::vector<std::string>{
      "play", "--window", "--size", "800x600", "--msaa", "4", "--settings-dir", PathOf("settings"),
      "--modules", NUVHOST_MODULE_DIR});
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
    offScreen.ShowGrid(view.GridShown());
    offScreen.ShowAxes(view.AxesShown());
    offScreen.SetScene(render::MakeBuiltinScene());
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

// --window without a display is an error that says so; play without one (and no terminal)
// still runs as before.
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
  const std::string err = temp.Path() + "/stderr";
  const pid_t pid = Spawn({NUVHOST_BINARY, "play", "--window", "--settings-dir", temp.Path(),
                           "--modules", NUVHOST_MODULE_DIR},
                          -1, err, envp.data());
  ASSERT_GT(pid, 0);
  EXPECT_EQ(Wait(pid, std::chrono::seconds(30)), 1);
  std::ifstream in(err);
  std::string line;
  std::getline(in, line);
  EXPECT_NE(line.find("--window: no display"), std::string::npos) << line;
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

}  // namespace
}  // namespace nuvhost

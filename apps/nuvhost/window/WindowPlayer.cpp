#include "window/WindowPlayer.h"

// The GL is reached through the context's own entry points only (render/GlFunctions.h).
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>

#include "HostPlatform/application/NUVApplicationHost.h"
#include "HostPlatform/runtime/NUVPlatformFiles.h"
#include "NUV3DViewpoint.h"
#include "NUVFrmWindow.h"
#include "NUVIMavletPlayerCusto.h"
#include "NUVPlayExperience.h"
#include "NUVSettingRepository.h"
#include "NUVString.h"
#include "NUVUnicodeString.h"
#include "NUVViewer.h"
#include "core/DesktopFolders.h"
#include "core/ErrorWords.h"
#include "core/HostError.h"
#include "core/ModelFormats.h"
#include "core/RecentFiles.h"
#include "dialog/SettingsDialog.h"
#include "model/TextureReader.h"
#include "player/PlayerActions.h"
#include "player/PlayerRun.h"
#include "player/RunLook.h"
#include "player/SignalPipe.h"
#include "player/ViewScene.h"
#include "render/GlFunctions.h"
#include "render/LeakCheck.h"
#include "session/Session.h"
#include "window/BackgroundLoad.h"
#include "window/BackgroundRecord.h"
#include "window/FileBrowser.h"
#include "window/OrbitControls.h"
#include "window/PlayerBar.h"
#include "window/PortalChooser.h"
#include "window/SceneCache.h"
#include "window/ViewPicture.h"

namespace nuvhost {

namespace {

using Action = PlayerActions::Action;

// The longest sleep while nothing is due, so that a signal's note in the pipe is read soon.
constexpr double kLongestWaitS = 0.25;
// Two presses of the left button this close in time and place are a double click.
constexpr double kDoubleClickS = 0.35;
constexpr double kDoubleClickPixels = 4.0;
// Frames drawn after input, so that what the UI shows settles (hover, a released button).
constexpr int kFramesAfterInput = 3;
// How often the time of a load under way is shown anew.
constexpr double kLoadTickS = 0.1;

std::string glfwProblem;

void OnGlfwError(int, const char* description) {
  glfwProblem = description ? description : "unknown GLFW error";
}

double NowS() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

WindowLayout::Rect LastItemRect() {
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  return {min.x, min.y, max.x - min.x, max.y - min.y};
}

CameraPose PoseOf(const NUV3DViewpoint& viewpoint) {
  const model::Camera camera = ViewScene::CameraOf(viewpoint);
  return CameraPose::Of(camera);
}

// A window with an OpenGL 3.3 core context, as the renderer's shaders and the UI's OpenGL 3
// backend take.
GLFWwindow* MakeWindow(const Invocation& invocation, std::string& reason) {
  const auto attempt = [&](bool core, int samples) -> GLFWwindow* {
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    if (core) {
      glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
      glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    }
    glfwWindowHint(GLFW_SAMPLES, samples);
    GLFWwindow* window =
        glfwCreateWindow(invocation.width, invocation.height, "nuvhost", nullptr, nullptr);
    if (!window) return nullptr;
    const int major = glfwGetWindowAttrib(window, GLFW_CONTEXT_VERSION_MAJOR);
    const int minor = glfwGetWindowAttrib(window, GLFW_CONTEXT_VERSION_MINOR);
    if (major < 3 || (major == 3 && minor < 3)) {
      glfwProblem = "the display's OpenGL is " + std::to_string(major) + "." +
                    std::to_string(minor) + ", not 3.3";
      glfwDestroyWindow(window);
      return nullptr;
    }
    return window;
  };
  const int samples = invocation.msaa > 1 ? invocation.msaa : 0;
  // Core first; a display without it may still give 3.3 by the version alone.
  for (const bool hints : {true, false}) {
    for (const int s : {samples, 0}) {
      if (GLFWwindow* window = attempt(hints, s)) return window;
      if (s == 0) break;
    }
  }
  reason = "no OpenGL 3.3 context: " + glfwProblem;
  return nullptr;
}

}  // namespace

// What the callbacks saw since the last frame, handled after the wait.
struct WindowPlayer::Input {
  // The UI's events, handed to it in order, a frame at a time: a key or button pressed and
  // released between two frames would otherwise never be seen down, and a press would be seen
  // where the pointer went after it.
  struct UiEvent {
    enum Kind { Key, Char, Button, Move, Scroll, Enter, Focus } kind;
    int a = 0, b = 0, c = 0, d = 0;
    double x = 0, y = 0;
  };
  std::deque<UiEvent> ui;
  // The modifier keys, the pointer and the buttons as far as the events handed to the UI go
  // (GLFW's own state is already that of the last event read).
  bool ctrl[2] = {false, false}, shift[2] = {false, false}, alt[2] = {false, false},
       super[2] = {false, false};
  double pointerX = 0, pointerY = 0;
  bool pointerKnown = false;
  bool pointerInside = true;
  bool down[ImGuiMouseButton_COUNT] = {};
  // The keys pressed or repeated in the events handed to the UI this frame, with the modifiers
  // held then: the player's, unless the UI takes the keyboard.
  std::vector<std::pair<int, int>> keys;
  // The characters typed, for the keys that are a character whatever the keyboard (?).
  std::vector<unsigned> chars;
  std::vector<std::string> drops;
  bool any = false;
  int frames = kFramesAfterInput;  // still to draw
  // The camera's drag in progress (one that began on the view): 0 none, 1 orbit, 2 pan; and
  // the button that holds it.
  int drag = 0;
  int dragButton = -1;
};

std::unique_ptr<WindowPlayer> WindowPlayer::Open(const Invocation& invocation,
                                                 std::string& reason) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland)) {
    reason = "no display ($DISPLAY and $WAYLAND_DISPLAY are not set)";
    return nullptr;
  }
  glfwSetErrorCallback(OnGlfwError);
  glfwProblem.clear();
  GLFWwindow* window = nullptr;
  {
#ifdef NUV_LEAK_CHECKED
    // The display's GL (Mesa, without frame pointers or symbols, so that the leak checker
    // cannot tell its allocations by their stacks) keeps a few small tables of its own made
    // while the display is opened and the context created: what is allocated then is left out,
    // and only that (the UI and all that follows are still checked).
    __lsan::ScopedDisabler opening;
#endif
    if (!glfwInit()) {
      reason = "the display cannot be opened: " + glfwProblem;
      return nullptr;
    }
    window = MakeWindow(invocation, reason);
    if (!window) {
      glfwTerminate();
      return nullptr;
    }
    glfwMakeContextCurrent(window);
    // --size is in the desktop's units: on a screen of twice the density, twice the pixels (the
    // UI's scale follows the same content scale).
    float scaleX = 1, scaleY = 1;
    glfwGetWindowContentScale(window, &scaleX, &scaleY);
    if (scaleX > 1 || scaleY > 1)
      glfwSetWindowSize(window,
                        static_cast<int>(std::lround(static_cast<double>(invocation.width) *
                                                     std::max(1.0f, scaleX))),
                        static_cast<int>(std::lround(static_cast<double>(invocation.height) *
                                                     std::max(1.0f, scaleY))));
    // The view redraws at the screen's pace at most.
    glfwSwapInterval(1);
  }
  return std::unique_ptr<WindowPlayer>(new WindowPlayer(window, invocation));
}

void* WindowPlayer::ProcAddress(const char* name) {
  return reinterpret_cast<void*>(glfwGetProcAddress(name));
}

WindowPlayer::WindowPlayer(GLFWwindow* window, const Invocation& invocation)
    : window_(window),
      invocation_(invocation),
      input_(std::make_unique<Input>()),
      cache_(std::make_unique<SceneCache>()),
      browser_(std::make_unique<FileBrowser>()),
      portal_(std::make_unique<PortalChooser>()),
      model_(invocation.model),
      printLayout_(invocation.printLayout) {
  glfwSetWindowUserPointer(window_, this);
  InstallCallbacks();

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // Nothing of the UI's own is written beside the person's files.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // Dialogs move by their title bars, as a desktop's do: a drag on a panel's body is no move.
  io.ConfigWindowsMoveFromTitleBarOnly = true;
  // A double click on the view frames the model.
  io.MouseDoubleClickTime = static_cast<float>(kDoubleClickS);
  io.MouseDoubleClickMaxDist = static_cast<float>(kDoubleClickPixels);
  ImGui::StyleColorsDark();
  float scaleX = 1, scaleY = 1;
  glfwGetWindowContentScale(window_, &scaleX, &scaleY);
  const float scale = std::max(1.0f, scaleY);
  ImFontConfig font;
  font.SizePixels = 15.0f * scale;
  io.Fonts->AddFontDefault(&font);
  ImGui::GetStyle().ScaleAllSizes(scale);
  ImGui::GetStyle().FramePadding = ImVec2(8.0f * scale, 5.0f * scale);
  // Our callbacks hand the UI its events (FeedUi).
  ImGui_ImplGlfw_InitForOpenGL(window_, false);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  SetTitle();
}

WindowPlayer::~WindowPlayer() {
  Detach();
  cache_.reset();
  if (icon_ != 0) {
    render::GlFunctions gl;
    std::string missing;
    if (gl.Load(ProcAddress, missing)) gl.DeleteTextures(1, &icon_);
  }
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  glfwDestroyWindow(window_);
  glfwTerminate();
}

void WindowPlayer::InstallCallbacks() {
  glfwSetKeyCallback(window_, [](GLFWwindow* window, int key, int scancode, int action, int mods) {
    Input& input = *static_cast<WindowPlayer*>(glfwGetWindowUserPointer(window))->input_;
    input.any = true;
    input.ui.push_back({Input::UiEvent::Key, key, scancode, action, mods});
  });
  glfwSetMouseButtonCallback(window_, [](GLFWwindow* window, int button, int action, int mods) {
    Input& input = *static_cast<WindowPlayer*>(glfwGetWindowUserPointer(window))->input_;
    input.any = true;
    input.ui.push_back({Input::UiEvent::Button, button, action, mods});
  });
  glfwSetCursorPosCallback(window_, [](GLFWwindow* window, double x, double y) {
    Input& input = *static_cast<WindowPlayer*>(glfwGetWindowUserPointer(window))->input_;
    input.any = true;
    // Moves in a row are one: only where the pointer is at the next press or frame counts.
    if (input.ui.empty() || input.ui.back().kind != Input::UiEvent::Move)
      input.ui.push_back({Input::UiEvent::Move});
    input.ui.back().x = x;
    input.ui.back().y = y;
  });
  glfwSetScrollCallback(window_, [](GLFWwindow* window, double x, double y) {
    Input& input = *static_cast<WindowPlayer*>(glfwGetWindowUserPointer(window))->input_;
    input.any = true;
    Input::UiEvent event{Input::UiEvent::Scroll};
    event.x = x;
    event.y = y;
    input.ui.push_back(event);
  });
  glfwSetCharCallback(window_, [](GLFWwindow* window, unsigned int c) {
    Input& input = *static_cast<WindowPlayer*>(glfwGetWindowUserPointer(window))->input_;
    input.any = true;
    input.ui.push_back({Input::UiEvent::Char, static_cast<int>(c)});
  });
  glfwSetCursorEnterCallback(window_, [](GLFWwindow* window, int entered) {
    Input& input = *static_cast<WindowPlayer*>(glfwGetWindowUserPointer(window))->input_;
    input.any = true;
    input.ui.push_back({Input::UiEvent::Enter, entered});
  });
  glfwSetWindowFocusCallback(window_, [](GLFWwindow* window, int focused) {
    Input& input = *static_cast<WindowPlayer*>(glfwGetWindowUserPointer(window))->input_;
    input.any = true;
    input.ui.push_back({Input::UiEvent::Focus, focused});
  });
  glfwSetDropCallback(window_, [](GLFWwindow* window, int count, const char** paths) {
    Input& input = *static_cast<WindowPlayer*>(glfwGetWindowUserPointer(window))->input_;
    input.any = true;
    // One model shows at a time: the last one dropped.
    if (count > 0 && paths[count - 1]) input.drops.emplace_back(paths[count - 1]);
  });
  glfwSetFramebufferSizeCallback(window_, [](GLFWwindow* window, int, int) {
    static_cast<WindowPlayer*>(glfwGetWindowUserPointer(window))->input_->any = true;
  });
  glfwSetWindowRefreshCallback(window_, [](GLFWwindow* window) {
    static_cast<WindowPlayer*>(glfwGetWindowUserPointer(window))->input_->any = true;
  });
}

void WindowPlayer::Attach(PlayerRun& run) {
  run_ = &run;
  bar_ = std::make_unique<PlayerBar>(run);
  dialog_ = std::make_unique<SettingsDialog>(run.GetSession());
  if (ViewRenderer* renderer = run.Renderer())
    renderer->SetListener([this](const model::Camera&, std::span<const std::uint8_t>) {
      sceneStale_ = true;
      input_->frames = std::max(input_->frames, 1);
    });
  sceneStale_ = true;
  run.SetReportListener(
      [this](PlayerReports::Kind, int) { input_->frames = std::max(input_->frames, 1); });
  LoadIcon();
  KeepStartView();
  if (!run.ModelError().empty()) {
    // The command line's model is not shown: the view is empty, and says why.
    note_ = ErrorWords::Printable(run.ModelError());
    browsed_ = model_;
    model_.clear();
    SetTitle();
  } else if (!model_.empty()) {
    Remember(model_);
  }
}

void WindowPlayer::Detach() {
  if (!run_) return;
  load_.reset();
  if (record_) FinishRecord(true);
  if (ViewRenderer* renderer = run_->Renderer()) renderer->SetListener({});
  run_->SetReportListener({});
  dialog_.reset();
  bar_.reset();
  run_ = nullptr;
}

void WindowPlayer::LoadIcon() {
  NUVPlayExperience experience;
  // The experience is that of the window it plays on.
  NUVFrmWindow* window = run_->GetSession().Views().PlayerWindow();
  if (!window || FAILED(run_->Component().GetPlayExperience(window, experience))) return;
  bar_->SetTooltip(experience.tooltip.ConvertToChar().CastToCharPtr());
  const std::string file = experience.iconFileName.CastToCharPtr();
  if (file.empty() || icon_ != 0) return;
  std::string reason;
  const std::optional<model::Texture> image =
      model::TextureReader::Read(NUVPlatformFiles::ResourceDirectory() + "/" + file, reason);
  render::GlFunctions gl;
  std::string missing;
  if (!image || !gl.Load(ProcAddress, missing)) return;
  gl.GenTextures(1, &icon_);
  gl.BindTexture(GL_TEXTURE_2D, icon_);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->width, image->height, 0, GL_RGBA,
                GL_UNSIGNED_BYTE, image->rgba.data());
  gl.BindTexture(GL_TEXTURE_2D, 0);
  bar_->SetIcon(icon_);
}

void WindowPlayer::SetTitle() {
  const std::string name = !model_.empty() ? std::filesystem::path(model_).filename().string()
                           : run_ && !run_->ModelError().empty() ? "no model"
                                                                 : "built-in scene";
  glfwSetWindowTitle(window_, (ErrorWords::Printable(name) + " - nuvhost").c_str());
}

void WindowPlayer::Run(PlayerRun& run) {
  Attach(run);
  SignalPipe signals;
  quit_ = false;
  quitSignal_ = 0;
  try {
    while (!quit_) {
      const std::uint64_t now = NUVApplicationHost::Now();
      const std::uint64_t due = NUVApplicationHost::NextDue();
      double wait = UiDueS();
      if (input_->frames > 0 || due <= now)
        wait = 0;
      else if (due != NUVApplicationHost::kEnd)
        wait = std::min(wait, static_cast<double>(due - now) / 1000.0);
      if (wait <= 0)
        glfwPollEvents();
      else
        glfwWaitEventsTimeout(wait);
      NUVApplicationHost::FireDueTimeOuts();
      NUVApplicationHost::RunIdle();

      const SignalPipe::Arrived arrived = signals.Take();
      if (arrived.quit) {
        quitSignal_ = arrived.quitSignal;
        break;
      }
      if (glfwWindowShouldClose(window_)) break;
      HandleInput();
      if (quit_) break;
      if (ViewRenderer* renderer = run.Renderer(); renderer && !renderer->Error().empty())
        throw HostError::Failure(renderer->Error());
      if (input_->frames > 0) {
        // Before the frame, which may ask for more.
        --input_->frames;
        DrawFrame();
      }
    }
  } catch (...) {
    Detach();
    throw;
  }
  Detach();
}

void WindowPlayer::HandleInput() {
  Input& input = *input_;
  if (input.any) input.frames = kFramesAfterInput;
  input.any = false;
  const std::vector<std::string> drops = std::move(input.drops);
  input.drops.clear();
  // A drop while a model loads replaces that load.
  if (!drops.empty()) StartLoad(drops.back());
  if (load_ && load_->Done()) FinishLoad();
  if (record_ && record_->Poll()) FinishRecord(false);
  if (portal_->Pending()) {
    if (const std::optional<PortalChooser::Answer> answer = portal_->Poll()) {
      if (answer->path) {
        StartLoad(*answer->path);
      } else if (!answer->failure.empty()) {
        // The portal is there but cannot choose: the window's own chooser instead.
        note_ = "the desktop's file chooser: " + ErrorWords::Printable(answer->failure);
        browser_->Open(FolderShown(), RecentFiles(RecentFiles::DefaultPath()).Read());
      }
      input.frames = std::max(input.frames, kFramesAfterInput);
    }
  }
  // The load's time and the record's progress go on, and a note ends, without input.
  if (load_ || record_ || (!shownNote_.empty() && UiDueS() <= 0))
    input.frames = std::max(input.frames, 1);
}

double WindowPlayer::UiDueS() const {
  double due = load_ || record_ || portal_->Pending() ? kLoadTickS : kLongestWaitS;
  if (!shownNote_.empty()) {
    const std::uint64_t shown = NUVApplicationHost::Now() - noteSince_;
    due = std::min(due, shown >= kNoteMs ? 0.0 : static_cast<double>(kNoteMs - shown) / 1000.0);
  }
  return due;
}

void WindowPlayer::DismissNote() {
  note_.clear();
  if (bar_) bar_->SetNote({});
}

void WindowPlayer::TakeInput() {
  Input& input = *input_;
  const ImGuiIO& io = ImGui::GetIO();
  // The UI has seen this frame's events: what it takes is not the player's or the camera's.
  const std::vector<std::pair<int, int>> keys = std::move(input.keys);
  input.keys.clear();
  for (const auto& [key, mods] : keys) {
    if (io.WantCaptureKeyboard) continue;
    if (!Key(key, mods)) {
      quit_ = true;
      return;
    }
  }
  const std::vector<unsigned> chars = std::move(input.chars);
  input.chars.clear();
  for (const unsigned c : chars)
    if (c == '?' && !io.WantCaptureKeyboard) help_.Toggle();
  // A click anywhere is seen: the note goes.
  for (const bool clicked : io.MouseClicked)
    if (clicked) DismissNote();
  // A press the UI did not take (not over the bar or the panel) begins the camera's drag, which
  // stays the camera's until its button is let go, wherever the pointer goes meanwhile.
  double dx = 0, dy = 0;
  if (input.drag != 0) {
    dx = io.MouseDelta.x;
    dy = io.MouseDelta.y;
    if (!io.MouseDown[input.dragButton]) input.drag = 0;
  } else {
    for (const int button : {ImGuiMouseButton_Left, ImGuiMouseButton_Middle}) {
      if (!io.MouseClicked[button] || io.MouseDownOwned[button]) continue;
      const bool shift = input.shift[0] || input.shift[1];
      input.drag = button == ImGuiMouseButton_Middle || shift ? 2 : 1;
      input.dragButton = button;
      if (button == ImGuiMouseButton_Left && io.MouseDoubleClicked[button]) FrameModel();
      break;
    }
  }
  const float wheel = io.WantCaptureMouse ? 0.f : io.MouseWheel;
  if (dx != 0 || dy != 0 || wheel != 0) MoveCamera(dx, dy, wheel);
}

bool WindowPlayer::Key(int key, int mods) {
  if (key == GLFW_KEY_ESCAPE) {
    // What came last goes first: the help, the file chooser, a load under way, a recording,
    // then the note, then the panel, then the player.
    if (help_.IsOpen()) {
      help_.Close();
      return true;
    }
    if (browser_->IsOpen()) {
      browser_->Close();
      return true;
    }
    if (load_) {
      load_.reset();
      return true;
    }
    if (record_) {
      FinishRecord(true);
      return true;
    }
    if (!shownNote_.empty()) {
      DismissNote();
      return true;
    }
    return dialog_->CloseAsEscape();
  }
  note_.clear();
  // With Ctrl held a key is no player's key: Ctrl+A is not the axes.
  if ((mods & GLFW_MOD_CONTROL) != 0) {
    if (key == GLFW_KEY_O) OpenBrowser();
    if (key == GLFW_KEY_S) picturePending_ = true;
    return true;
  }
  char ch = 0;
  if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) ch = static_cast<char>('a' + (key - GLFW_KEY_A));
  switch (key) {
    case GLFW_KEY_Q:
      return false;
    case GLFW_KEY_O:
      OpenSettings();
      return true;
    case GLFW_KEY_H:
    case GLFW_KEY_F1:
      help_.Toggle();
      return true;
    case GLFW_KEY_F:
    case GLFW_KEY_F11:
      ToggleFullScreen();
      return true;
    case GLFW_KEY_R:
      if ((mods & GLFW_MOD_SHIFT) != 0)
        StartRecord();
      else
        ResetView();
      return true;
    case GLFW_KEY_PRINT_SCREEN:
      picturePending_ = true;
      return true;
    case GLFW_KEY_PAGE_UP:
      Step(-1);
      return true;
    case GLFW_KEY_PAGE_DOWN:
      Step(1);
      return true;
    case GLFW_KEY_LEFT:
      Act(Action::StepBackward);
      return true;
    case GLFW_KEY_RIGHT:
      Act(Action::StepForward);
      return true;
    case GLFW_KEY_HOME:
      Act(Action::GoToBegin);
      return true;
    case GLFW_KEY_END:
      Act(Action::GoToEnd);
      return true;
    case GLFW_KEY_SPACE:
      ch = ' ';
      break;
    case GLFW_KEY_EQUAL:
    case GLFW_KEY_KP_ADD:
      ch = '+';
      break;
    case GLFW_KEY_MINUS:
    case GLFW_KEY_KP_SUBTRACT:
      ch = '-';
      break;
    default:
      break;
  }
  if (const std::optional<Action> action = PlayerActions::ForKey(ch)) Act(*action);
  return true;
}

void WindowPlayer::BindAgainIfMoved() {
  if (!viewMoved_) return;
  viewMoved_ = false;
  try {
    run_->Rebind();
  } catch (const HostError& error) {
    note_ = error.what();
  }
}

void WindowPlayer::Act(Action action) {
  if (action == Action::PlayPause) action = run_->Status().Playing() ? Action::Pause : Action::Play;
  if (action == Action::Play || action == Action::PlayBack) BindAgainIfMoved();
  const std::string note = bar_->Do(action);
  if (!note.empty()) note_ = note;
  // The turn is bound to the new up axis's start view.
  if (action == Action::NextUp) {
    viewMoved_ = false;
    KeepStartView();
  }
}

void WindowPlayer::OpenSettings() {
  if (dialog_->IsOpen()) return;
  const HRESULT status = run_->Call(
      "OnSimulationOptions", [](NUVIMavletPlayerCusto& c) { return c.OnSimulationOptions(); });
  if (status == E_NOTIMPL) bar_->Unimplemented("OnSimulationOptions");
  if (FAILED(status)) note_ = "settings: the turntable refused to open them";
}

void WindowPlayer::MoveCamera(double dx, double dy, float wheel) {
  NUVViewer* viewer = run_->Viewer();
  NUV3DViewpoint* viewpoint = viewer ? viewer->GetMain3DViewpoint() : nullptr;
  if (!viewpoint) return;
  // The turn owns the camera while it plays: moving it pauses the turn first.
  if (run_->Status().Playing()) Act(Action::Pause);
  const model::Scene& scene = run_->GetScene();
  const glm::vec3 sceneUp = scene.Up();
  const float up[3] = {sceneUp.x, sceneUp.y, sceneUp.z};
  const OrbitControls controls(up, run_->Renderer() ? run_->Renderer()->GetLook().fieldOfView
                                                    : model::Scene::kFieldOfViewDegrees);
  int width = 0, height = 0;
  glfwGetWindowSize(window_, &width, &height);
  CameraPose pose = PoseOf(*viewpoint);
  if (wheel != 0) pose = controls.Zoom(pose, wheel);
  if (dx != 0 || dy != 0) {
    pose = input_->drag == 2 ? controls.Pan(pose, static_cast<float>(dx), static_cast<float>(dy),
                                            static_cast<float>(height))
                             : controls.Orbit(pose, static_cast<float>(dx), static_cast<float>(dy),
                                              static_cast<float>(height));
  }
  pose.ApplyTo(*viewpoint);
  viewMoved_ = true;
  viewer->Redraw();
}

void WindowPlayer::FrameModel() {
  NUVViewer* viewer = run_->Viewer();
  NUV3DViewpoint* viewpoint = viewer ? viewer->GetMain3DViewpoint() : nullptr;
  if (!viewpoint) return;
  if (run_->Status().Playing()) Act(Action::Pause);
  const model::Scene& scene = run_->GetScene();
  const glm::vec3 sceneUp = scene.Up(), centre = scene.Centre();
  const float up[3] = {sceneUp.x, sceneUp.y, sceneUp.z};
  const float at[3] = {centre.x, centre.y, centre.z};
  const OrbitControls controls(up, run_->Renderer() ? run_->Renderer()->GetLook().fieldOfView
                                                    : model::Scene::kFieldOfViewDegrees);
  controls.Frame(PoseOf(*viewpoint), at, scene.Radius() * 1.1f).ApplyTo(*viewpoint);
  viewMoved_ = true;
  viewer->Redraw();
}

void WindowPlayer::KeepStartView() {
  NUVViewer* viewer = run_->Viewer();
  const NUV3DViewpoint* viewpoint = viewer ? viewer->GetMain3DViewpoint() : nullptr;
  if (viewpoint) startView_ = PoseOf(*viewpoint);
}

void WindowPlayer::ResetView() {
  NUVViewer* viewer = run_->Viewer();
  NUV3DViewpoint* viewpoint = viewer ? viewer->GetMain3DViewpoint() : nullptr;
  if (!viewpoint || !startView_) return;
  // As for a drag: the turn owns the camera while it plays, and plays on bound to this view.
  if (run_->Status().Playing()) Act(Action::Pause);
  startView_->ApplyTo(*viewpoint);
  viewMoved_ = true;
  viewer->Redraw();
}

void WindowPlayer::ToggleFullScreen() {
  if (glfwGetWindowMonitor(window_)) {
    glfwSetWindowMonitor(window_, nullptr, windowedX_, windowedY_, windowedWidth_, windowedHeight_,
                         0);
    return;
  }
  glfwGetWindowPos(window_, &windowedX_, &windowedY_);
  glfwGetWindowSize(window_, &windowedWidth_, &windowedHeight_);
  // The monitor the window's centre is on, else the primary one.
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  int count = 0;
  GLFWmonitor** monitors = glfwGetMonitors(&count);
  const int cx = windowedX_ + windowedWidth_ / 2, cy = windowedY_ + windowedHeight_ / 2;
  for (int i = 0; i < count; ++i) {
    int x = 0, y = 0;
    glfwGetMonitorPos(monitors[i], &x, &y);
    const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]);
    if (mode && cx >= x && cx < x + mode->width && cy >= y && cy < y + mode->height) {
      monitor = monitors[i];
      break;
    }
  }
  const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
  if (!mode) {
    note_ = "full screen: no monitor to fill";
    return;
  }
  glfwSetWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
}

void WindowPlayer::StartLoad(const std::string& path) {
  // The one under way first, its child ended: one import at a time.
  load_.reset();
  note_.clear();
  browsed_ = path;
  load_ = std::make_unique<BackgroundLoad>(path, run_->ModelLimits(), [] { glfwPostEmptyEvent(); });
  loadStarted_ = NUVApplicationHost::Now();
}

void WindowPlayer::FinishLoad() {
  std::string error;
  std::optional<model::Scene> scene = load_->Take(error);
  const std::string path = load_->Path();
  load_.reset();
  try {
    if (!scene) throw HostError::Failure(error);
    run_->ShowModel(std::move(*scene));
  } catch (const HostError& error) {
    // The model shown stays.
    note_ = ErrorWords::Printable(error.what());
    return;
  }
  note_.clear();
  sceneStale_ = true;
  model_ = path;
  Remember(path);
  viewMoved_ = false;
  KeepStartView();
  SetTitle();
  Act(Action::Play);
}

void WindowPlayer::FeedUi() {
  Input& input = *input_;
  std::deque<Input::UiEvent>& events = input.ui;
  // A key or button changes once a frame: the UI sees whether one is down at each frame, so
  // a press and its release (or a release and the next press) in one frame would be lost.
  // A press is seen where the pointer is at that moment, and the pointer's moves after it, or
  // before a release, in frames of their own: else a drag would be seen only where it ended.
  // And a text field takes the frame's typed characters and its editing keys in an order of
  // its own: one of them a frame keeps what is typed in order, after a click that went before.
  // The UI sees the modifiers as they are at the end of a frame: one pressed or let go after a
  // key waits for the next frame, else Ctrl+A whose Ctrl goes up before its A (as X may send
  // them, and a loaded machine reads them in one go) would be a plain A.
  std::vector<std::pair<int, int>> changed;
  bool typed = false, moved = false, clicked = false;
  while (!events.empty()) {
    const Input::UiEvent event = events.front();
    const bool key = event.kind == Input::UiEvent::Key;
    const bool button = event.kind == Input::UiEvent::Button;
    const bool modifier = key && event.a >= GLFW_KEY_LEFT_SHIFT && event.a <= GLFW_KEY_RIGHT_SUPER;
    const bool typing =
        event.kind == Input::UiEvent::Char || (key && !modifier && event.c != GLFW_RELEASE);
    const std::pair<int, int> id(event.kind, event.a);
    const bool again = ((key && event.c != GLFW_REPEAT) || button) &&
                       std::find(changed.begin(), changed.end(), id) != changed.end();
    const bool waits = (button && (clicked || (moved && event.b == GLFW_RELEASE))) ||
                       ((event.kind == Input::UiEvent::Move || typing) && clicked) ||
                       (modifier && typed);
    if (again || waits || (typing && typed)) {
      input.frames = std::max(input.frames, 1);
      return;
    }
    if ((key && event.c != GLFW_REPEAT) || button) changed.push_back(id);
    typed = typed || typing;
    clicked = clicked || button;
    events.pop_front();
    switch (event.kind) {
      case Input::UiEvent::Key: {
        const bool down = event.c != GLFW_RELEASE;
        switch (event.a) {
          case GLFW_KEY_LEFT_CONTROL:
          case GLFW_KEY_RIGHT_CONTROL:
            input.ctrl[event.a == GLFW_KEY_RIGHT_CONTROL] = down;
            break;
          case GLFW_KEY_LEFT_SHIFT:
          case GLFW_KEY_RIGHT_SHIFT:
            input.shift[event.a == GLFW_KEY_RIGHT_SHIFT] = down;
            break;
          case GLFW_KEY_LEFT_ALT:
          case GLFW_KEY_RIGHT_ALT:
            input.alt[event.a == GLFW_KEY_RIGHT_ALT] = down;
            break;
          case GLFW_KEY_LEFT_SUPER:
          case GLFW_KEY_RIGHT_SUPER:
            input.super[event.a == GLFW_KEY_RIGHT_SUPER] = down;
            break;
          default:
            if (down) input.keys.emplace_back(event.a, event.d);
            break;
        }
        ImGui_ImplGlfw_KeyCallback(window_, event.a, event.b, event.c, event.d);
        break;
      }
      case Input::UiEvent::Char:
        input.chars.push_back(static_cast<unsigned>(event.a));
        ImGui_ImplGlfw_CharCallback(window_, static_cast<unsigned>(event.a));
        break;
      case Input::UiEvent::Button:
        if (event.a >= 0 && event.a < ImGuiMouseButton_COUNT)
          input.down[event.a] = event.b != GLFW_RELEASE;
        break;
      case Input::UiEvent::Move:
        input.pointerX = event.x;
        input.pointerY = event.y;
        input.pointerKnown = true;
        moved = true;
        break;
      case Input::UiEvent::Scroll:
        ImGui_ImplGlfw_ScrollCallback(window_, event.x, event.y);
        break;
      case Input::UiEvent::Enter:
        input.pointerInside = event.a != 0;
        ImGui_ImplGlfw_CursorEnterCallback(window_, event.a);
        break;
      case Input::UiEvent::Focus:
        ImGui_ImplGlfw_WindowFocusCallback(window_, event.a);
        break;
    }
  }
}

void WindowPlayer::BeginUi() {
  FeedUi();
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  // The modifiers, the pointer and the buttons as the events handed over so far left them, in
  // place of what the backend asked GLFW for (the state after the last event read).
  Input& input = *input_;
  ImGuiIO& io = ImGui::GetIO();
  io.KeyCtrl = input.ctrl[0] || input.ctrl[1];
  io.KeyShift = input.shift[0] || input.shift[1];
  io.KeyAlt = input.alt[0] || input.alt[1];
  io.KeySuper = input.super[0] || input.super[1];
  bool anyDown = false;
  for (int button = 0; button < ImGuiMouseButton_COUNT; ++button) {
    io.MouseDown[button] = input.down[button];
    anyDown = anyDown || input.down[button];
  }
  if (!input.pointerKnown) {
    // No move seen yet: where the pointer is now.
    glfwGetCursorPos(window_, &input.pointerX, &input.pointerY);
    input.pointerKnown = true;
  }
  // A drag that leaves the window still goes on.
  if (input.pointerInside || anyDown)
    io.MousePos = ImVec2(static_cast<float>(input.pointerX), static_cast<float>(input.pointerY));
  else
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
  ImGui::NewFrame();
}

void WindowPlayer::DrawUi(float width, float height, unsigned texture) {
  if (texture != 0) {
    // The UI takes the GL's texture names as its texture ids.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    auto* const id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
    // The texture's rows run bottom first.
    ImGui::GetBackgroundDrawList()->AddImage(id, ImVec2(0, 0), ImVec2(width, height), ImVec2(0, 1),
                                             ImVec2(1, 0));
  }
  layout_.Clear();
  layout_.Add("window", {0, 0, width, height});
  layout_.Add("view", {0, 0, width, height - PlayerBar::Height()});
  const PlayerBar::Pressed pressed = bar_->Draw(width, height, layout_);
  help_.Draw(width, height - PlayerBar::Height(), layout_);
  if (const std::optional<std::string> chosen =
          browser_->Draw(width, height - PlayerBar::Height(), layout_))
    StartLoad(*chosen);
  if (dialog_->Draw()) {
    if (const std::optional<SettingsDialog::Rect> bounds = dialog_->Bounds())
      layout_.Add("dialog", {bounds->x, bounds->y, bounds->w, bounds->h});
    for (const auto& [name, rect] : dialog_->ControlRects())
      layout_.Add("dialog/" + name, {rect.x, rect.y, rect.w, rect.h});
  }
  std::string note = !note_.empty() ? note_ : bar_->Note();
  // A note stays its time from when it was first shown, whatever else is said meanwhile.
  const std::uint64_t now = NUVApplicationHost::Now();
  if (note != shownNote_) {
    shownNote_ = note;
    noteSince_ = now;
  } else if (!note.empty() && now - noteSince_ >= kNoteMs) {
    DismissNote();
    note.clear();
    shownNote_.clear();
  }
  std::string loading;
  if (load_) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f",
                  static_cast<double>(now - loadStarted_) / 1000.0);
    loading = "Loading " +
              ErrorWords::Printable(std::filesystem::path(load_->Path()).filename().string()) +
              "... " + seconds + " s (Escape cancels)";
  }
  std::string recording;
  if (record_) {
    char progress[48];
    std::snprintf(progress, sizeof progress, "%d%%, %.1f s",
                  static_cast<int>(std::floor(record_->Progress() * 100.0)),
                  static_cast<double>(now - recordStarted_) / 1000.0);
    recording = "Recording " +
                ErrorWords::Printable(std::filesystem::path(recordPath_).filename().string()) +
                "... " + progress + " (Escape stops)";
  }
  if (!note.empty() || !loading.empty() || !recording.empty()) {
    ImGui::SetNextWindowPos(ImVec2(8, height - PlayerBar::Height() - 8), 0, ImVec2(0, 1));
    ImGui::SetNextWindowBgAlpha(0.7f);
    ImGui::Begin("##note", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoInputs);
    if (!loading.empty()) {
      ImGui::TextUnformatted(loading.c_str());
      layout_.Add("loading", LastItemRect());
    }
    if (!recording.empty()) {
      ImGui::TextUnformatted(recording.c_str());
      layout_.Add("recording", LastItemRect());
    }
    if (!note.empty()) {
      ImGui::TextUnformatted(note.c_str());
      layout_.Add("note", LastItemRect());
    }
    ImGui::End();
  }
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  if (pressed.action) Act(*pressed.action);
  if (pressed.options) OpenSettings();
  if (pressed.action || pressed.options) input_->frames = kFramesAfterInput;
}

bool WindowPlayer::SceneUnchanged(ViewRenderer& renderer, NUVViewer& viewer) const {
  // A frame drawn by someone else (a key's grid or up axis) changed what the view shows.
  if (sceneStale_ || !cache_->Valid(framebufferWidth_, framebufferHeight_) ||
      renderer.FramesDrawn() != framesSeen_)
    return false;
  const NUV3DViewpoint* viewpoint = viewer.GetMain3DViewpoint();
  if (!viewpoint) return false;
  const model::Camera now = ViewScene::CameraOf(*viewpoint);
  const auto same = [](const float* a, const float* b, int n) { return std::equal(a, a + n, b); };
  const render::Renderer::Look& look = renderer.GetLook();
  return same(now.origin, cachedCamera_.origin, 3) && same(now.sight, cachedCamera_.sight, 3) &&
         same(now.up, cachedCamera_.up, 3) && now.focus == cachedCamera_.focus &&
         same(look.background, cachedLook_.background, 4) &&
         look.fieldOfView == cachedLook_.fieldOfView && look.lights == cachedLook_.lights;
}

void WindowPlayer::KeepMinimumSize() {
  const int width = static_cast<int>(bar_->MinimumWidth());
  // Room above the bar for the settings panel with all its controls.
  const int height =
      static_cast<int>(std::ceil(PlayerBar::Height() + ImGui::GetFrameHeight() * 15));
  if (width <= 0 || (width == minimumWidth_ && height == minimumHeight_)) return;
  const bool first = minimumWidth_ == 0;
  minimumWidth_ = width;
  minimumHeight_ = height;
  glfwSetWindowSizeLimits(window_, width, height, GLFW_DONT_CARE, GLFW_DONT_CARE);
  // A --size below it opens the window at the least instead; later the window manager keeps to
  // the limits.
  int now[2] = {0, 0};
  glfwGetWindowSize(window_, &now[0], &now[1]);
  if (first && (now[0] < width || now[1] < height))
    glfwSetWindowSize(window_, std::max(now[0], width), std::max(now[1], height));
}

void WindowPlayer::DrawFrame() {
  if (!run_) return;
  const double start = NowS();
  // The UI's frame begins first: what it does not take of the input moves the camera before
  // the view is drawn.
  BeginUi();
  const double uiBegun = NowS();
  TakeInput();
  int width = 0, height = 0;
  glfwGetFramebufferSize(window_, &framebufferWidth_, &framebufferHeight_);
  glfwGetWindowSize(window_, &width, &height);
  ViewRenderer* renderer = run_->Renderer();
  NUVViewer* viewer = run_->Viewer();
  unsigned kept = 0;
  // A picture asked for is of the view drawn in this frame, before the UI goes over it.
  const bool picture = picturePending_;
  picturePending_ = false;
  bool drawn = false;
  if (renderer && viewer && framebufferWidth_ > 0 && framebufferHeight_ > 0) {
    renderer->Resize(framebufferWidth_, framebufferHeight_);
    if (!picture && SceneUnchanged(*renderer, *viewer)) {
      cache_->ClearWindow();
      kept = cache_->Texture();
    } else if (renderer->Draw(*viewer) && cache_->Capture(framebufferWidth_, framebufferHeight_)) {
      drawn = true;
      sceneStale_ = false;
      framesSeen_ = renderer->FramesDrawn();
      cachedCamera_ = renderer->FrameCamera();
      cachedLook_ = renderer->GetLook();
    } else {
      cache_->Drop();
    }
  }
  if (picture) {
    if (drawn)
      TakePicture();
    else
      note_ = "picture: the view could not be drawn";
  }
  const double uiStart = NowS();
  DrawUi(static_cast<float>(width), static_cast<float>(height), kept);
  KeepMinimumSize();
  uiMs_ = (NowS() - uiStart + uiBegun - start) * 1000.0;
  glfwSwapBuffers(window_);
  frameMs_ = (NowS() - start) * 1000.0;
  if (printLayout_ && !(layout_ == printed_)) {
    std::printf("%s\n", layout_.Json().c_str());
    std::fflush(stdout);
    printed_ = layout_;
  }
}

std::string WindowPlayer::FolderShown() const {
  const std::string shown = !browsed_.empty() ? browsed_ : model_;
  return shown.empty() ? "" : std::filesystem::path(shown).parent_path().string();
}

void WindowPlayer::OpenBrowser() {
  input_->frames = kFramesAfterInput;
  if (browser_->IsOpen() || portal_->Open()) return;
  browser_->Open(FolderShown(), RecentFiles(RecentFiles::DefaultPath()).Read());
}

void WindowPlayer::Step(int step) {
  const std::string from = !browsed_.empty() ? browsed_ : model_;
  if (from.empty()) {
    note_ = "Page Up / Page Down: no model file is shown (Ctrl+O opens one)";
    return;
  }
  const std::string next = ModelFormats::Neighbour(from, step);
  if (next.empty()) {
    note_ = ErrorWords::Printable(std::filesystem::path(from).parent_path().string()) +
            ": no other model file in this folder";
    return;
  }
  StartLoad(next);
}

void WindowPlayer::Remember(const std::string& path) {
  std::string reason;
  // The list is a convenience: a state folder that cannot be written costs the person nothing
  // else, and the model plays all the same.
  RecentFiles(RecentFiles::DefaultPath()).Add(path, reason);
}

std::string WindowPlayer::Stem() const {
  return model_.empty() ? "nuvhost" : std::filesystem::path(model_).stem().string();
}

void WindowPlayer::TakePicture() {
  std::string reason;
  const std::string folder = DesktopFolders::UserFolder("PICTURES", reason);
  const std::string path = folder.empty() ? ""
                                          : DesktopFolders::ClaimName(folder, Stem(), ".png",
                                                                      std::time(nullptr), reason);
  if (path.empty() ||
      !ViewPicture::Save(framebufferWidth_, framebufferHeight_, cache_->ReadRgb(), path, reason)) {
    std::error_code error;
    if (!path.empty()) std::filesystem::remove(path, error);
    note_ = "picture: " + ErrorWords::Printable(reason);
    return;
  }
  note_ = "Picture saved: " + ErrorWords::Printable(path);
}

void WindowPlayer::StartRecord() {
  if (record_) {
    note_ = "a recording is under way (Escape stops it)";
    return;
  }
  NUVViewer* viewer = run_->Viewer();
  const NUV3DViewpoint* viewpoint = viewer ? viewer->GetMain3DViewpoint() : nullptr;
  if (!viewpoint || framebufferWidth_ < 2 || framebufferHeight_ < 2) {
    note_ = "record: there is no view to record";
    return;
  }
  const Invocation& invocation = invocation_;
  const bool transparent = invocation.background && invocation.background->transparent;
  std::string reason;
  const std::string folder = DesktopFolders::UserFolder("VIDEOS", reason);
  // A video without alpha is an MP4; a transparent background needs WebM's alpha.
  const std::string path =
      folder.empty() ? ""
                     : DesktopFolders::ClaimName(folder, Stem(), transparent ? ".webm" : ".mp4",
                                                 std::time(nullptr), reason);
  if (path.empty()) {
    note_ = "record: " + ErrorWords::Printable(reason);
    return;
  }
  // The record's settings are those given here: a folder of its own, so that it stores nothing
  // beside the player's.
  std::error_code error;
  std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  if (error) temporary = "/tmp";
  std::string settings = (temporary / "nuvhost-record-XXXXXX").string();
  if (!::mkdtemp(settings.data())) {
    std::filesystem::remove(path, error);
    note_ = "record: no temporary folder for its settings";
    return;
  }
  const auto number = [](double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return std::string(text);
  };
  const CameraPose pose = PoseOf(*viewpoint);
  std::vector<std::string> args = {"/proc/self/exe", "record"};
  if (!model_.empty()) args.push_back(model_);
  // An MP4 frame is of even sides.
  args.insert(args.end(), {"-o", path, "--size",
                           std::to_string(framebufferWidth_ & ~1) + "x" +
                               std::to_string(framebufferHeight_ & ~1),
                           "--settings-dir", settings, "--loop", "once", "--camera"});
  for (const float v : pose.origin) args.push_back(number(v));
  for (const float v : pose.sight) args.push_back(number(v));
  for (const float v : pose.up) args.push_back(number(v));
  args.push_back(number(pose.focus));
  const glm::vec3 up = run_->GetScene().Up();
  for (int axis = 0; axis < 3; ++axis)
    if (std::abs(up[axis]) > 0.5f)
      args.insert(args.end(), {"--up", model::UpDirection(axis, up[axis] < 0).Name()});
  if (!invocation.modulesDir.empty()) args.insert(args.end(), {"--modules", invocation.modulesDir});
  if (ViewRenderer* renderer = run_->Renderer()) {
    if (!renderer->GridShown()) args.emplace_back("--no-grid");
    if (!renderer->AxesShown()) args.emplace_back("--no-axes");
    args.insert(args.end(), {"--fov", number(renderer->GetLook().fieldOfView)});
  }
  if (invocation.background) {
    if (transparent) {
      args.insert(args.end(), {"--background", "transparent"});
    } else {
      char colour[8];
      std::snprintf(colour, sizeof colour, "#%02x%02x%02x",
                    static_cast<int>(std::lround(invocation.background->rgb[0] * 255)),
                    static_cast<int>(std::lround(invocation.background->rgb[1] * 255)),
                    static_cast<int>(std::lround(invocation.background->rgb[2] * 255)));
      args.insert(args.end(), {"--background", colour});
    }
  }
  args.insert(args.end(), {"--msaa", std::to_string(invocation.msaa)});
  // In the look the view shows, which record would not take by itself (its own is the studio one).
  for (std::string& arg : RunLook::Arguments(invocation, run_->StudioLook()))
    args.push_back(std::move(arg));
  // The turn as the turntable holds it now: its angle, duration, sense and mode.
  if (NUVSettingRepository* repository = Session::TurntableSettings()) {
    float angle = 0, duration = 0;
    int clockwise = 0, linked = 0;
    if (SUCCEEDED(repository->ReadSetting("TurntableAngleValue", &angle, 1)) && angle != 0)
      args.insert(args.end(), {"--angle", number(std::fabs(angle))});
    // The duration as the player knows it (its editor and speed buttons change it unstored).
    duration = run_->Status().Duration();
    if (!(duration > 0)) repository->ReadSetting("TurntableDurationValue", &duration, 1);
    if (duration > 0) args.insert(args.end(), {"--duration", number(duration)});
    // Stored 1 is the turn the other way round from the panel's Clockwise.
    if (SUCCEEDED(repository->ReadSetting("TurntableClockwiseValue", &clockwise, 1)) &&
        clockwise == 1)
      args.emplace_back("--ccw");
    if (SUCCEEDED(repository->ReadSetting("TurntableAmbienceLinked", &linked, 1)))
      args.insert(args.end(), {"--mode", linked == 1 ? "turntable" : "orbital"});
  }
  record_ = std::make_unique<BackgroundRecord>(args);
  recordPath_ = path;
  recordSettings_ = settings;
  recordStarted_ = NUVApplicationHost::Now();
  if (!record_->Started()) FinishRecord(false);
}

void WindowPlayer::FinishRecord(bool cancelled) {
  if (cancelled) record_->Cancel();
  const bool saved = !cancelled && record_->Succeeded();
  const std::string error = record_->Error();
  record_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(recordSettings_, ignored);
  recordSettings_.clear();
  // The name claimed for it goes with a recording that was not made; a file there is its own.
  if (!saved && std::filesystem::file_size(recordPath_, ignored) == 0)
    std::filesystem::remove(recordPath_, ignored);
  if (saved)
    note_ = "Recording saved: " + ErrorWords::Printable(recordPath_);
  else if (cancelled)
    note_ = "recording stopped";
  else
    note_ = ErrorWords::Printable(error);
  input_->frames = std::max(input_->frames, 1);
}

}  // namespace nuvhost

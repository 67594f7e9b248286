#include "window/WindowPlayer.h"

// The GL is reached through the context's own entry points only (render/GlFunctions.h).
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>

#include "HostPlatform/application/NUVApplicationHost.h"
#include "HostPlatform/runtime/NUVPlatformFiles.h"
#include "NUV3DViewpoint.h"
#include "NUVFrmWindow.h"
#include "NUVIMavletPlayerCusto.h"
#include "NUVPlayExperience.h"
#include "NUVString.h"
#include "NUVUnicodeString.h"
#include "NUVViewer.h"
#include "core/HostError.h"
#include "dialog/SettingsDialog.h"
#include "player/PlayerActions.h"
#include "player/PlayerRun.h"
#include "player/SignalPipe.h"
#include "player/ViewScene.h"
#include "render/GlFunctions.h"
#include "render/LeakCheck.h"
#include "render/TextureReader.h"
#include "session/Session.h"
#include "window/OrbitControls.h"
#include "window/PlayerBar.h"
#include "window/SceneCache.h"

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

std::string glfwProblem;

void OnGlfwError(int, const char* description) {
  glfwProblem = description ? description : "unknown GLFW error";
}

double NowS() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

CameraPose PoseOf(const NUV3DViewpoint& viewpoint) {
  const render::Camera camera = ViewScene::CameraOf(viewpoint);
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
  // released between two frames would otherwise never be seen down.
  struct UiEvent {
    enum Kind { Key, Char, Button, Scroll, Enter, Focus } kind;
    int a = 0, b = 0, c = 0, d = 0;
    double x = 0, y = 0;
  };
  std::deque<UiEvent> ui;
  // The modifier keys down as far as the events handed to the UI go (GLFW's own state is
  // already that of the last event read).
  bool ctrl[2] = {false, false}, shift[2] = {false, false}, alt[2] = {false, false},
       super[2] = {false, false};
  std::vector<int> keys;  // pressed or repeated, for the player's own keys
  std::vector<std::string> drops;
  bool any = false;
  int frames = kFramesAfterInput;  // still to draw
  // The drag in progress: 0 none, 1 orbit, 2 pan.
  int drag = 0;
  double lastX = 0, lastY = 0;
  bool pointerKnown = false;
  double pressedAt = -1;
  double pressX = 0, pressY = 0;
  bool doubleClick = false;
  double dx = 0, dy = 0;  // drag since the last frame
  double wheel = 0;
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
    if (action == GLFW_PRESS || action == GLFW_REPEAT) input.keys.push_back(key);
  });
  glfwSetMouseButtonCallback(window_, [](GLFWwindow* window, int button, int action, int mods) {
    WindowPlayer& player = *static_cast<WindowPlayer*>(glfwGetWindowUserPointer(window));
    Input& input = *player.input_;
    input.any = true;
    input.ui.push_back({Input::UiEvent::Button, button, action, mods});
    if (action == GLFW_RELEASE) {
      input.drag = 0;
      return;
    }
    // A press on the bar or the panel is the UI's.
    if (ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureMouse) return;
    // Where the pointer was as the events came (the motion events still queued after this
    // press move it on from here), not where it is now; asked only before the first motion.
    if (!input.pointerKnown) glfwGetCursorPos(window, &input.lastX, &input.lastY);
    input.pointerKnown = true;
    if (button == GLFW_MOUSE_BUTTON_LEFT) {
      const double now = NowS();
      if (now - input.pressedAt < kDoubleClickS &&
          std::abs(input.lastX - input.pressX) < kDoubleClickPixels &&
          std::abs(input.lastY - input.pressY) < kDoubleClickPixels) {
        input.doubleClick = true;
        input.pressedAt = -1;
      } else {
        input.pressedAt = now;
      }
      input.pressX = input.lastX;
      input.pressY = input.lastY;
      input.drag = (mods & GLFW_MOD_SHIFT) ? 2 : 1;
    } else if (button == GLFW_MOUSE_BUTTON_MIDDLE) {
      input.drag = 2;
    }
  });
  glfwSetCursorPosCallback(window_, [](GLFWwindow* window, double x, double y) {
    Input& input = *static_cast<WindowPlayer*>(glfwGetWindowUserPointer(window))->input_;
    input.any = true;
    if (input.drag != 0) {
      input.dx += x - input.lastX;
      input.dy += y - input.lastY;
    }
    input.lastX = x;
    input.lastY = y;
    input.pointerKnown = true;
  });
  glfwSetScrollCallback(window_, [](GLFWwindow* window, double x, double y) {
    Input& input = *static_cast<WindowPlayer*>(glfwGetWindowUserPointer(window))->input_;
    input.any = true;
    Input::UiEvent event{Input::UiEvent::Scroll};
    event.x = x;
    event.y = y;
    input.ui.push_back(event);
    if (!(ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureMouse)) input.wheel += y;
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
    renderer->SetListener([this](const render::Camera&, std::span<const std::uint8_t>) {
      sceneStale_ = true;
      input_->frames = std::max(input_->frames, 1);
    });
  sceneStale_ = true;
  run.SetReportListener(
      [this](PlayerReports::Kind, int) { input_->frames = std::max(input_->frames, 1); });
  LoadIcon();
}

void WindowPlayer::Detach() {
  if (!run_) return;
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
  const std::optional<render::Texture> image =
      render::TextureReader::Read(NUVPlatformFiles::ResourceDirectory() + "/" + file, reason);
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
  const std::string name =
      model_.empty() ? "built-in scene" : std::filesystem::path(model_).filename().string();
  glfwSetWindowTitle(window_, (name + " - nuvhost").c_str());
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
      double wait = kLongestWaitS;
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
  const ImGuiIO& io = ImGui::GetIO();
  const std::vector<int> keys = std::move(input.keys);
  input.keys.clear();
  for (const int key : keys) {
    // Keys typed into the editor or the panel are theirs.
    if (io.WantTextInput) continue;
    if (!Key(key)) {
      quit_ = true;
      return;
    }
  }
  const std::vector<std::string> drops = std::move(input.drops);
  input.drops.clear();
  for (const std::string& path : drops) LoadModel(path);
  if (input.doubleClick) {
    input.doubleClick = false;
    FrameModel();
  }
  if (input.dx != 0 || input.dy != 0 || input.wheel != 0) {
    MoveCamera(input.dx, input.dy);
    input.dx = input.dy = input.wheel = 0;
  }
}

bool WindowPlayer::Key(int key) {
  note_.clear();
  char ch = 0;
  if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) ch = static_cast<char>('a' + (key - GLFW_KEY_A));
  switch (key) {
    case GLFW_KEY_ESCAPE:
      // The panel first, then the player.
      return dialog_->CloseAsEscape();
    case GLFW_KEY_Q:
      return false;
    case GLFW_KEY_O:
      OpenSettings();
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
}

void WindowPlayer::OpenSettings() {
  if (dialog_->IsOpen()) return;
  const HRESULT status = run_->Call(
      "OnSimulationOptions", [](NUVIMavletPlayerCusto& c) { return c.OnSimulationOptions(); });
  if (status == E_NOTIMPL) bar_->Unimplemented("OnSimulationOptions");
  if (FAILED(status)) note_ = "settings: the turntable refused to open them";
}

void WindowPlayer::MoveCamera(double dx, double dy) {
  NUVViewer* viewer = run_->Viewer();
  NUV3DViewpoint* viewpoint = viewer ? viewer->GetMain3DViewpoint() : nullptr;
  if (!viewpoint) return;
  // The turn owns the camera while it plays: moving it pauses the turn first.
  if (run_->Status().Playing()) Act(Action::Pause);
  const render::Scene& scene = run_->GetScene();
  const glm::vec3 sceneUp = scene.Up();
  const float up[3] = {sceneUp.x, sceneUp.y, sceneUp.z};
  const OrbitControls controls(up, run_->Renderer() ? run_->Renderer()->GetLook().fieldOfView
                                                    : render::Scene::kFieldOfViewDegrees);
  int width = 0, height = 0;
  glfwGetWindowSize(window_, &width, &height);
  CameraPose pose = PoseOf(*viewpoint);
  if (input_->wheel != 0) pose = controls.Zoom(pose, static_cast<float>(input_->wheel));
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
  const render::Scene& scene = run_->GetScene();
  const glm::vec3 sceneUp = scene.Up(), centre = scene.Centre();
  const float up[3] = {sceneUp.x, sceneUp.y, sceneUp.z};
  const float at[3] = {centre.x, centre.y, centre.z};
  const OrbitControls controls(up, run_->Renderer() ? run_->Renderer()->GetLook().fieldOfView
                                                    : render::Scene::kFieldOfViewDegrees);
  controls.Frame(PoseOf(*viewpoint), at, scene.Radius() * 1.1f).ApplyTo(*viewpoint);
  viewMoved_ = true;
  viewer->Redraw();
}

void WindowPlayer::LoadModel(const std::string& path) {
  note_ = "loading " + std::filesystem::path(path).filename().string() + " ...";
  DrawFrame();
  try {
    run_->LoadModel(path);
  } catch (const HostError& error) {
    // The model shown stays.
    note_ = error.what();
    return;
  }
  note_.clear();
  sceneStale_ = true;
  model_ = path;
  viewMoved_ = false;
  SetTitle();
  Act(Action::Play);
}

void WindowPlayer::FeedUi() {
  std::deque<Input::UiEvent>& events = input_->ui;
  // A key or button changes once a frame: the UI sees whether one is down at each frame, so
  // a press and its release (or a release and the next press) in one frame would be lost.
  // And a text field takes the frame's typed characters and its editing keys in an order of
  // its own: one of them a frame keeps what is typed in order.
  std::vector<std::pair<int, int>> changed;
  bool typed = false;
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
    if (again || (typing && typed)) {
      input_->frames = std::max(input_->frames, 1);
      return;
    }
    if ((key && event.c != GLFW_REPEAT) || button) changed.push_back(id);
    typed = typed || typing;
    events.pop_front();
    switch (event.kind) {
      case Input::UiEvent::Key: {
        const bool down = event.c != GLFW_RELEASE;
        switch (event.a) {
          case GLFW_KEY_LEFT_CONTROL:
          case GLFW_KEY_RIGHT_CONTROL:
            input_->ctrl[event.a == GLFW_KEY_RIGHT_CONTROL] = down;
            break;
          case GLFW_KEY_LEFT_SHIFT:
          case GLFW_KEY_RIGHT_SHIFT:
            input_->shift[event.a == GLFW_KEY_RIGHT_SHIFT] = down;
            break;
          case GLFW_KEY_LEFT_ALT:
          case GLFW_KEY_RIGHT_ALT:
            input_->alt[event.a == GLFW_KEY_RIGHT_ALT] = down;
            break;
          case GLFW_KEY_LEFT_SUPER:
          case GLFW_KEY_RIGHT_SUPER:
            input_->super[event.a == GLFW_KEY_RIGHT_SUPER] = down;
            break;
          default:
            break;
        }
        ImGui_ImplGlfw_KeyCallback(window_, event.a, event.b, event.c, event.d);
        break;
      }
      case Input::UiEvent::Char:
        ImGui_ImplGlfw_CharCallback(window_, static_cast<unsigned>(event.a));
        break;
      case Input::UiEvent::Button:
        ImGui_ImplGlfw_MouseButtonCallback(window_, event.a, event.b, event.c);
        break;
      case Input::UiEvent::Scroll:
        ImGui_ImplGlfw_ScrollCallback(window_, event.x, event.y);
        break;
      case Input::UiEvent::Enter:
        ImGui_ImplGlfw_CursorEnterCallback(window_, event.a);
        break;
      case Input::UiEvent::Focus:
        ImGui_ImplGlfw_WindowFocusCallback(window_, event.a);
        break;
    }
  }
}

void WindowPlayer::DrawUi(float width, float height, unsigned texture) {
  FeedUi();
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  // The modifiers as the keys handed over so far left them, for shortcuts such as Ctrl+A.
  ImGuiIO& io = ImGui::GetIO();
  io.KeyCtrl = input_->ctrl[0] || input_->ctrl[1];
  io.KeyShift = input_->shift[0] || input_->shift[1];
  io.KeyAlt = input_->alt[0] || input_->alt[1];
  io.KeySuper = input_->super[0] || input_->super[1];
  ImGui::NewFrame();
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
  if (dialog_->Draw()) {
    if (const std::optional<SettingsDialog::Rect> bounds = dialog_->Bounds())
      layout_.Add("dialog", {bounds->x, bounds->y, bounds->w, bounds->h});
    for (const auto& [name, rect] : dialog_->ControlRects())
      layout_.Add("dialog/" + name, {rect.x, rect.y, rect.w, rect.h});
  }
  const std::string& note = !note_.empty() ? note_ : bar_->Note();
  if (!note.empty()) {
    ImGui::SetNextWindowPos(ImVec2(8, height - PlayerBar::Height() - 8), 0, ImVec2(0, 1));
    ImGui::SetNextWindowBgAlpha(0.7f);
    ImGui::Begin("##note", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoInputs);
    ImGui::TextUnformatted(note.c_str());
    const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    layout_.Add("note", {at.x, at.y, size.x, size.y});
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
  const render::Camera now = ViewScene::CameraOf(*viewpoint);
  const auto same = [](const float* a, const float* b, int n) { return std::equal(a, a + n, b); };
  const render::Renderer::Look& look = renderer.GetLook();
  return same(now.origin, cachedCamera_.origin, 3) && same(now.sight, cachedCamera_.sight, 3) &&
         same(now.up, cachedCamera_.up, 3) && now.focus == cachedCamera_.focus &&
         same(look.background, cachedLook_.background, 4) &&
         look.fieldOfView == cachedLook_.fieldOfView && look.lights == cachedLook_.lights;
}

void WindowPlayer::DrawFrame() {
  if (!run_) return;
  const double start = NowS();
  int width = 0, height = 0;
  glfwGetFramebufferSize(window_, &framebufferWidth_, &framebufferHeight_);
  glfwGetWindowSize(window_, &width, &height);
  ViewRenderer* renderer = run_->Renderer();
  NUVViewer* viewer = run_->Viewer();
  unsigned kept = 0;
  if (renderer && viewer && framebufferWidth_ > 0 && framebufferHeight_ > 0) {
    renderer->Resize(framebufferWidth_, framebufferHeight_);
    if (SceneUnchanged(*renderer, *viewer)) {
      cache_->ClearWindow();
      kept = cache_->Texture();
    } else if (renderer->Draw(*viewer) && cache_->Capture(framebufferWidth_, framebufferHeight_)) {
      sceneStale_ = false;
      framesSeen_ = renderer->FramesDrawn();
      cachedCamera_ = renderer->FrameCamera();
      cachedLook_ = renderer->GetLook();
    } else {
      cache_->Drop();
    }
  }
  const double uiStart = NowS();
  DrawUi(static_cast<float>(width), static_cast<float>(height), kept);
  uiMs_ = (NowS() - uiStart) * 1000.0;
  glfwSwapBuffers(window_);
  frameMs_ = (NowS() - start) * 1000.0;
  if (printLayout_ && !(layout_ == printed_)) {
    std::printf("%s\n", layout_.Json().c_str());
    std::fflush(stdout);
    printed_ = layout_;
  }
}

}  // namespace nuvhost

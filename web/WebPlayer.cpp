/*
 * Runs one turntable session inside a web page: the constructor makes a WebGL2 context, opens a
 * PlayerRun on it and hooks two callbacks, and Frame then advances and draws it. Acts from the
 * page change the run or its camera and set redraw_, so that the next Frame draws once however
 * many acts came between. Camera moves go through MoveTo, which pauses a playing turn and sets
 * moved_; the next play through Act then binds the turn to the new view. End closes the run before
 * the context is destroyed, and the acts that use run_ need it still open.
 */
#include "WebPlayer.h"

#include <GLES3/gl3.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <span>
#include <string_view>

#include "HostPlatform/application/NUVApplicationHost.h"
#include "HostPlatform/catalog/NUVMsgCatalogHost.h"
#include "HostPlatform/settings/NUVSettingStore.h"
#include "HostPlatform/toolkit/NUVToolkitAccess.h"
#include "NUV3DViewpoint.h"
#include "NUVIMavletPlayerCusto.h"
#include "NUVUnicodeString.h"
#include "NUVVidFraDialog.h"
#include "NUVViewer.h"
#include "core/ErrorWords.h"
#include "core/HostError.h"
#include "core/JsonWriter.h"
#include "model/ModelLoader.h"
#include "player/PlayerRun.h"
#include "player/TurnDuration.h"
#include "player/ViewRenderer.h"
#include "player/ViewScene.h"
#include "session/PanelDriver.h"
#include "window/OrbitControls.h"

namespace nuvhost {

namespace {

using Action = PlayerActions::Action;

// Gives PlayerRun a loader for GL functions by name; it needs the page's context to exist, so the
// constructor makes that context first.
void* ProcOf(const char* name) {
  return emscripten_webgl_get_proc_address(name);
}

// Matches the page's word exactly, case included, and answers nullopt for any other. Do tests
// resetView and frameModel before it comes here, as they are camera moves of this class and have
// no Action.
std::optional<Action> ActionNamed(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, Action>, 14> kNames{{
      {"playPause", Action::PlayPause},
      {"play", Action::Play},
      {"pause", Action::Pause},
      {"playBack", Action::PlayBack},
      {"stepBackward", Action::StepBackward},
      {"stepForward", Action::StepForward},
      {"goToBegin", Action::GoToBegin},
      {"goToEnd", Action::GoToEnd},
      {"speedDown", Action::SpeedDown},
      {"speedUp", Action::SpeedUp},
      {"nextLoopMode", Action::NextLoopMode},
      {"nextUp", Action::NextUp},
      {"toggleGrid", Action::ToggleGrid},
      {"toggleAxes", Action::ToggleAxes},
  }};
  for (const auto& [word, action] : kNames)
    if (word == name) return action;
  return std::nullopt;
}

// Builds the words of a command line and has CommandLine::Parse read them, so that the session
// gets the options `play` would. A canvas of 800 by 600 becomes the arguments "--size" and
// "800x600".
Invocation PlayInvocation(const std::string& settingsDir, int width, int height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::array<std::string, 5> args{"play", "--settings-dir", settingsDir, "--size", size};
  Invocation invocation = CommandLine::Parse(std::span<const std::string>(args));
  // Set after the parse, so that it holds whatever clock the parse chose.
  invocation.clock = NUVApplicationHost::Clock::Real;
  return invocation;
}

}  // namespace

WebPlayer::WebPlayer(const std::string& canvas, const std::string& settingsDir,
                     const std::string& language, int width, int height)
    : invocation_(PlayInvocation(settingsDir, width, height)), width_(width), height_(height) {
  // The language is set before the run opens, so that texts looked up during the opening are
  // already in it.
  NUVMsgCatalogHost::SetLanguage(NUVMsgCatalogHost::LanguageOf(language.c_str()));
  // Told in the page, as the desktop tells them on standard error once the run is over.
  NUVSettingStore::SetReportObserver([this](const NUVSettingStore::Report& report) {
    const std::string line = ErrorWords::Printable(report.message);
    // Both sides are wrapped in line breaks so that whole lines are compared: with "disk full"
    // already kept, a new "disk" looks for "\ndisk\n", is not found and is added, while a second
    // "disk full" is dropped.
    if (("\n" + settingsReport_ + "\n").find("\n" + line + "\n") != std::string::npos) return;
    settingsReport_ += (settingsReport_.empty() ? "" : "\n") + line;
  });
  // The init call fills in the defaults, so it comes before the fields set here. Major version 2
  // asks for WebGL2, and without alpha the page behind does not show through the view.
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = false;
  attributes.depth = true;
  attributes.antialias = true;
  // The page reads the view back (a PNG of it, the tests' pictures) between frames.
  attributes.preserveDrawingBuffer = true;
  context_ = emscripten_webgl_create_context(canvas.c_str(), &attributes);
  // A handle of zero or below means that no context was made; the destructor tests the same bound
  // before it destroys one.
  if (context_ <= 0) throw HostError::Failure(canvas + ": the browser gives no WebGL2 context");
  // GL calls go to the current context, so this must come before the run is made and opened.
  emscripten_webgl_make_context_current(context_);
  // Sets the canvas's drawing buffer in pixels, not its size in the page's layout.
  emscripten_set_canvas_element_size(canvas.c_str(), width, height);
  run_ =
      std::make_unique<PlayerRun>(invocation_, NUVApplicationHost::Clock::Real, true, ProcOf, true);
  run_->Open();
  NUVViewer* viewer = run_->Viewer();
  // Kept as the view resetView goes back to; without a viewpoint it stays empty and resetView does
  // nothing.
  if (viewer && viewer->GetMain3DViewpoint()) startView_ = Pose();
  // A Redraw of the viewer (the turn, the panel) only notes its camera: the next animation
  // frame draws it.
  if (ViewRenderer* renderer = run_->Renderer())
    renderer->SetListener(
        [this](const model::Camera&, std::span<const std::uint8_t>) { redraw_ = true; });
  // Taken once the run is open, so that the first Frame compares with the files as the opening
  // left them.
  settingsStamp_ = SettingsStamp();
}

// The order matters: End lets the turntable save while the observer can still note a failed save,
// the observer goes before the members it captured through `this`, and the context outlives the
// run that draws in it.
WebPlayer::~WebPlayer() {
  End();
  NUVSettingStore::SetReportObserver({});
  if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

// Sums over the entries directly in the folder, so the order they are listed in makes no
// difference. A folder that cannot be opened gives 0, and a file that appears or goes away changes
// the sum as a rewrite does.
long long WebPlayer::SettingsStamp() const {
  // The settings files' change times and sizes together: a save rewrites its file whole.
  long long stamp = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(invocation_.settingsDir, error)) {
    struct stat info {};
    if (::stat(entry.path().c_str(), &info) == 0)
      stamp += static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec +
               info.st_size;
  }
  return stamp;
}

// Time-outs and idle work run before the drawing, so that a camera they move is noted by the
// listener and drawn in this same frame.
bool WebPlayer::Frame(int width, int height) {
  NUVApplicationHost::FireDueTimeOuts();
  NUVApplicationHost::RunIdle();
  ViewRenderer* renderer = run_->Renderer();
  NUVViewer* viewer = run_->Viewer();
  // With a width or height of zero nothing is drawn and redraw_ stays set, so the pending picture
  // is drawn once the canvas has a size again.
  if (renderer && viewer && width > 0 && height > 0) {
    if (width != width_ || height != height_) {
      width_ = width;
      height_ = height;
      renderer->Resize(width, height);
      redraw_ = true;
    }
    if (redraw_) {
      renderer->Draw(*viewer);
      redraw_ = false;
    }
  }
  // Read after the time-outs and idle work, so that a save they make is told by this frame and not
  // the next.
  const long long stamp = SettingsStamp();
  const bool saved = stamp != settingsStamp_;
  settingsStamp_ = stamp;
  return saved;
}

// Called just before a play. The flag is cleared before the attempt, so a Rebind that throws
// leaves its message in `note` and is not tried again until the camera is next moved.
void WebPlayer::BindAgainIfMoved(std::string& note) {
  if (!moved_) return;
  moved_ = false;
  try {
    run_->Rebind();
  } catch (const HostError& error) {
    note = error.what();
  }
}

void WebPlayer::Act(Action action, std::string& note) {
  // Turned into Play or Pause first, since the test below looks for Play: a toggle that starts the
  // turn must bind it again too.
  if (action == Action::PlayPause) action = run_->Status().Playing() ? Action::Pause : Action::Play;
  if (action == Action::Play || action == Action::PlayBack) BindAgainIfMoved(note);
  try {
    const std::string said = PlayerActions::Do(*run_, action);
    // A note from binding again is kept unless the action has something to say itself.
    if (!said.empty()) note = said;
  } catch (const HostError& error) {
    note = error.what();
  }
  // The view after a change of the up direction becomes the new start view, so resetView does not
  // bring back a camera set for the old one.
  if (action == Action::NextUp) {
    moved_ = false;
    startView_ = Pose();
  }
  redraw_ = true;
}

// Answers the note to show. The two camera moves are handled here and the other names go to Act.
std::string WebPlayer::Do(const std::string& action) {
  std::string note;
  if (action == "resetView") {
    if (startView_) MoveTo(*startView_);
  } else if (action == "frameModel") {
    const model::Scene& scene = run_->GetScene();
    const glm::vec3 sceneUp = scene.Up(), centre = scene.Centre();
    const float up[3] = {sceneUp.x, sceneUp.y, sceneUp.z};
    const float at[3] = {centre.x, centre.y, centre.z};
    const OrbitControls controls(up, run_->Renderer()->GetLook().fieldOfView);
    // The radius is widened by a tenth to leave a margin round the model: a scene of radius 2 is
    // framed as 2.2.
    MoveTo(controls.Frame(Pose(), at, scene.Radius() * 1.1f));
  } else if (const std::optional<Action> named = ActionNamed(action)) {
    Act(*named, note);
  } else {
    note = action + ": no such action";
  }
  return note;
}

std::string WebPlayer::Key(const std::string& key) {
  // The size is in bytes, so names such as "ArrowLeft" and characters of several UTF-8 bytes are
  // ignored.
  if (key.size() != 1) return {};
  if (key == "r" || key == "R") return Do("resetView");
  std::string note;
  if (const std::optional<Action> action = PlayerActions::ForKey(key[0])) Act(*action, note);
  return note;
}

std::string WebPlayer::SetLook(const std::string& name) {
  if (name != "studio" && name != "technical")
    return ErrorWords::Printable(name) + ": no such look (technical, studio)";
  if (!run_->Renderer()) return {};
  // The window's look key does the same: the run keeps its field of view and its lights.
  if ((name == "studio") != run_->StudioLook()) run_->NextLook();
  redraw_ = true;
  return {};
}

std::string WebPlayer::Seek(int index) {
  // The index is passed on as it came; the turntable's status alone decides whether it is refused.
  const HRESULT status =
      run_->Call("SetIndex", [index](NUVIMavletPlayerCusto& c) { return c.SetIndex(index); });
  redraw_ = true;
  return FAILED(status) ? "SetIndex: the turntable refused" : "";
}

std::string WebPlayer::EnterDuration(const std::string& text) {
  const HRESULT status = run_->Call("OnEditorChanged", [&text](NUVIMavletPlayerCusto& c) {
    return c.OnEditorChanged(NUVUnicodeString(text.c_str()));
  });
  if (FAILED(status)) return "duration: the turntable refused " + ErrorWords::Printable(text);
  // The duration shown is read back from the component, not parsed from `text`, so the bar follows
  // what the turntable made of the entry. When no seconds can be read, the old duration stays.
  if (const std::optional<int> seconds = TurnDuration::EditorSeconds(run_->Component()))
    run_->Status().SetDuration(static_cast<float>(*seconds));
  return {};
}

// Needs a viewer with a main viewpoint; the constructor checks for both before it calls this.
CameraPose WebPlayer::Pose() const {
  const NUV3DViewpoint* viewpoint = run_->Viewer()->GetMain3DViewpoint();
  return CameraPose::Of(ViewScene::CameraOf(*viewpoint));
}

// The one way the page's camera moves reach the viewpoint: resetView, frameModel, Drag and Zoom
// each work out a pose and hand it here.
void WebPlayer::MoveTo(const CameraPose& pose) {
  NUVViewer* viewer = run_->Viewer();
  NUV3DViewpoint* viewpoint = viewer ? viewer->GetMain3DViewpoint() : nullptr;
  if (!viewpoint) return;
  // The turn owns the camera while it plays: moving it pauses the turn first, and the next play
  // binds the turn to the view as it is then.
  if (run_->Status().Playing()) {
    // Act wants a place for its note, but a camera move has no answer to carry it, so it is
    // dropped.
    std::string note;
    Act(Action::Pause, note);
  }
  pose.ApplyTo(*viewpoint);
  moved_ = true;
  viewer->Redraw();
  redraw_ = true;
}

void WebPlayer::Drag(float dx, float dy, bool pan, float viewHeight) {
  const glm::vec3 sceneUp = run_->GetScene().Up();
  const float up[3] = {sceneUp.x, sceneUp.y, sceneUp.z};
  // Made anew for each drag, because the up direction and the field of view can change between two
  // of them.
  const OrbitControls controls(up, run_->Renderer()->GetLook().fieldOfView);
  MoveTo(pan ? controls.Pan(Pose(), dx, dy, viewHeight)
             : controls.Orbit(Pose(), dx, dy, viewHeight));
}

void WebPlayer::Zoom(float steps) {
  const glm::vec3 sceneUp = run_->GetScene().Up();
  const float up[3] = {sceneUp.x, sceneUp.y, sceneUp.z};
  const OrbitControls controls(up, run_->Renderer()->GetLook().fieldOfView);
  MoveTo(controls.Zoom(Pose(), steps));
}

// Loads into a scene of its own, so a file that fails to load never touches the one shown. A
// non-empty answer is not always a failure: a model that was shown may answer with the loader's
// warning.
std::string WebPlayer::LoadModel(const std::string& path) {
  model::Scene scene;
  std::string error, warning;
  // The limit on texture sides follows from the view's present size in pixels.
  const int side = model::ImportLimits::TextureSideFor(width_, height_);
  if (!model::ModelLoader::Load(path, scene, error, &warning, side))
    return ErrorWords::Printable(error);
  try {
    run_->ShowModel(std::move(scene));
  } catch (const HostError& failure) {
    return failure.what();
  }
  // Only the file name is kept for State: "/models/chair.obj" gives "chair.obj".
  model_ = std::filesystem::path(path).filename().string();
  // The new model's view is the start view, so earlier moves of the camera no longer call for
  // binding again.
  moved_ = false;
  startView_ = Pose();
  redraw_ = true;
  return ErrorWords::Printable(warning);
}

std::string WebPlayer::OpenSettings() {
  // A panel already open counts as success, and the turntable is not asked a second time.
  if (PanelDriver::OpenPanel()) return {};
  const HRESULT status = run_->Call(
      "OnSimulationOptions", [](NUVIMavletPlayerCusto& c) { return c.OnSimulationOptions(); });
  // Runs the work the call left for idle time now, so that a Panel call straight after sees its
  // effect.
  NUVApplicationHost::RunIdle();
  return FAILED(status) ? "settings: the turntable refused to open them" : "";
}

std::string WebPlayer::Panel() const {
  NUVVidFraDialog* panel = PanelDriver::OpenPanel();
  JsonWriter out;
  if (!panel) return out.Int("open", 0).Text();
  const NUVToolkitWindowInfo info = NUVToolkitAccess::DescribeWindow(panel);
  out.Int("open", 1)
      .String("title", info.title)
      .String("name", info.name)
      .Int("compact", info.compact ? 1 : 0);
  // The standard buttons in the order a dialog's row shows them, with their texts.
  static constexpr NUVVidFraDialog::StandardButton kOrder[] = {
      NUVVidFraDialog::OK,     NUVVidFraDialog::Yes,   NUVVidFraDialog::No,
      NUVVidFraDialog::Apply,  NUVVidFraDialog::Reset, NUVVidFraDialog::Help,
      NUVVidFraDialog::Cancel, NUVVidFraDialog::Close};
  out.BeginObject("buttons");
  int shown = 0;
  for (const NUVVidFraDialog::StandardButton button : kOrder) {
    // standardButtons is a set of bits. Buttons left out take no number: with just OK and Cancel
    // set, OK is "0" and Cancel "1".
    if (!(info.standardButtons & button)) continue;
    // The name doubles as the catalogue key and as the text shown when the catalogue has none; it
    // is also what PanelButton expects back.
    const std::string name = NUVToolkitAccess::StandardButtonNames(button);
    out.BeginObject(std::to_string(shown++))
        .String("name", name)
        .String("text", NUVMsgCatalogHost::Lookup("NUVVidWidget", name.c_str()).value_or(name))
        .EndObject();
  }
  out.EndObject().BeginObject("controls");
  int index = 0;
  for (const NUVToolkitControlInfo& control :
       NUVToolkitAccess::Controls(NUVToolkitAccess::GetContent(panel))) {
    // Controls are keyed by position, "0", "1" and so on, and hidden or disabled ones are listed
    // too, with their flags at 0.
    out.BeginObject(std::to_string(index++))
        .String("name", control.name)
        .String("kind", control.kind)
        .String("property", control.property)
        .String("event", control.event)
        .String("label", control.label)
        .Float("value", static_cast<float>(control.value))
        .Float("minimum", static_cast<float>(control.minimum))
        .Float("maximum", static_cast<float>(control.maximum))
        .Int("shown", control.shown ? 1 : 0)
        .Int("enabled", control.enabled ? 1 : 0)
        .Int("depth", control.depth)
        .EndObject();
  }
  return out.EndObject().Text();
}

namespace {

// The answer of a user's act on the panel, once the idle work that follows it has run.
std::string AfterAct(const NUVToolkitResult& result) {
  // The act has already been done when its result arrives here; running the idle work before
  // answering lets the page read the settled panel next.
  NUVApplicationHost::RunIdle();
  return result.ok ? "" : result.error;
}

}  // namespace

std::string WebPlayer::PanelEnter(const std::string& property, double value) {
  return AfterAct(PanelDriver::Enter(property, value));
}

std::string WebPlayer::PanelRaise(const std::string& event) {
  return AfterAct(PanelDriver::Raise(event));
}

std::string WebPlayer::PanelButton(const std::string& button) {
  NUVVidFraDialog* panel = PanelDriver::OpenPanel();
  if (!panel) return "no settings panel is open";
  // Tries one bit at a time, 1, 2, 4 and on up to Reset, until the toolkit's name for it equals
  // `button`. Whether this panel can press it is left to the toolkit's result.
  for (unsigned bit = 1; bit <= NUVVidFraDialog::Reset; bit <<= 1)
    if (NUVToolkitAccess::StandardButtonNames(bit) == button)
      return AfterAct(NUVToolkitAccess::PressStandardButton(
          panel, static_cast<NUVVidFraDialog::StandardButton>(bit)));
  return button + ": no such standard button";
}

std::string WebPlayer::PanelClose(bool escape) {
  return AfterAct(PanelDriver::Close(escape ? NUVToolkitAccess::CloseReason::Escape
                                            : NUVToolkitAccess::CloseReason::Frame));
}

// Leaves redraw_ as it was, so a drawing already pending is still done by the next Frame.
void WebPlayer::DrawNow() {
  if (ViewRenderer* renderer = run_ ? run_->Renderer() : nullptr)
    if (NUVViewer* viewer = run_->Viewer()) renderer->Draw(*viewer);
}

// Can be called twice: the page calls it and the destructor calls it again, when run_ is already
// empty. If quitting throws, the run is abandoned with that message, so the error does not leave
// this method.
void WebPlayer::End() {
  if (!run_) return;
  try {
    run_->Quit();
  } catch (const HostError& error) {
    run_->Abandon(error.what());
  }
  run_.reset();
}

std::string WebPlayer::State() const {
  const StatusLine& status = run_->Status();
  NUVUnicodeString text;
  std::string editor;
  // When the component gives no editor value, the text is left empty and the rest of the state is
  // still told.
  if (SUCCEEDED(run_->Component().GetEditorValue(text)))
    editor = text.ConvertToChar().CastToCharPtr();
  JsonWriter line;
  line.Int("state", status.State())
      .Int("index", status.Index())
      .Float("duration", status.Duration())
      .Int("loopMode", status.LoopMode())
      .String("editor", editor)
      .Int("frames", run_->Renderer() ? run_->Renderer()->FramesDrawn() : 0)
      .String("model", ErrorWords::Printable(model_))
      .String("look", run_->StudioLook() ? "studio" : "technical")
      .String("error", run_->ModelError())
      .String("renderError", run_->Renderer() ? run_->Renderer()->Error() : "")
      .String("settingsReport", settingsReport_);
  return line.Text();
}

}  // namespace nuvhost

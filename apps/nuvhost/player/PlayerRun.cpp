#include "player/PlayerRun.h"

#include "HostPlatform/settings/NUVSettingStore.h"
#include "HostPlatform/toolkit/NUVToolkitAccess.h"
#include "NUV3DViewpoint.h"
#include "NUVFrmWindow.h"
#include "NUVIMavletPlayerCusto.h"
#include "NUVMavletEnums.h"
#include "NUVPathElement.h"
#include "NUVSettingRepository.h"
#include "NUVViewer.h"
#include "core/CallStatus.h"
#include "core/ErrorWords.h"
#include "core/HostError.h"
#include "player/RunBounds.h"
#include "player/RunLook.h"
#include "player/TurnDuration.h"
#include "player/ViewScene.h"
#include "session/PanelDriver.h"

namespace nuvhost {

namespace {

SessionOptions OptionsOf(const Invocation& invocation, NUVApplicationHost::Clock clock,
                         const CameraPose& camera) {
  SessionOptions options;
  options.camera = camera;
  options.settingsDir = invocation.settingsDir;
  options.modulesDir = invocation.modulesDir;
  options.clock = clock;
  return options;
}

}  // namespace

PlayerRun::PlayerRun(const Invocation& invocation, NUVApplicationHost::Clock clock, bool render,
                     render::Renderer::ProcAddress window, bool emptyOnBadModel,
                     const SceneRead& sceneRead)
    : invocation_(invocation) {
  if (render) RunLook::CheckEnvironment(invocation);
  model::ImportLimits limits;
  limits.seconds = invocation.importSeconds;
  if (invocation.importMemoryMb) limits.memoryMb = *invocation.importMemoryMb;
  // Textures no finer than the image can show.
  limits.textureSide = model::ImportLimits::TextureSideFor(invocation.width, invocation.height);
  model::Scene scene;
  try {
    scene = ViewScene::Load(invocation.model, limits);
  } catch (const HostError& error) {
    if (!emptyOnBadModel) throw;
    modelError_ = error.what();
  }
  if (invocation.up) scene.SetUp(*invocation.up);
  ViewFraming framing;
  if (invocation.elevation) framing.elevation = *invocation.elevation;
  if (invocation.azimuth) framing.azimuth = *invocation.azimuth;
  framing.zoom = invocation.zoom;
  if (invocation.fov) framing.fieldOfView = *invocation.fov;
  framing_ = framing;
  // --camera places the eye itself: the framing options then only keep the field of view.
  const CameraPose camera =
      invocation.cameraGiven
          ? invocation.camera
          : ViewScene::StartCamera(scene, invocation.width, invocation.height, framing);
  if (render) {
    render::Renderer::Look look = RunLook::Of(invocation);
    look.fieldOfView = framing.fieldOfView;
    if (sceneRead && sceneRead(scene, look)) scene.ReleaseGeometry();
    if (window)
      renderer_ = std::make_unique<ViewRenderer>(
          scene, std::make_unique<render::Renderer>(window, invocation.width, invocation.height),
          look);
    else
      renderer_ = std::make_unique<ViewRenderer>(scene, invocation.width, invocation.height,
                                                 invocation.msaa, look);
    // The GL holds the geometry now (the view renderer let it go); the view needs only the up
    // axis and the bounds.
    scene_ = std::move(scene);
  }
  session_ = std::make_unique<Session>(OptionsOf(invocation, clock, camera), log_);
}

// The hooks come off while the session still exists, and the hold on saves is lifted after it has
// gone, so that saves made as it ends are still held. After Quit or Abandon the tap is already
// null and EndHold finds nothing left to undo.
PlayerRun::~PlayerRun() {
  Unhook();
  session_.reset();
  EndHold();
}

PanelCommands* PlayerRun::Panel() {
  return session_->Panel();
}

bool PlayerRun::ToggleGrid() {
  if (!renderer_) return false;
  renderer_->ShowGrid(!renderer_->GridShown());
  if (viewer_) renderer_->Draw(*viewer_);
  return renderer_->GridShown();
}

bool PlayerRun::ToggleAxes() {
  if (!renderer_) return false;
  renderer_->ShowAxes(!renderer_->AxesShown());
  if (viewer_) renderer_->Draw(*viewer_);
  return renderer_->AxesShown();
}

bool PlayerRun::StudioLook() const {
  return studio_ ? *studio_ : RunLook::Studio(invocation_);
}

bool PlayerRun::NextLook() {
  if (!renderer_) return StudioLook();
  const bool studio = !StudioLook();
  render::Renderer::Look look = RunLook::Of(invocation_, studio);
  // What the run made of it stays: the field of view, and where the lights are.
  look.fieldOfView = renderer_->GetLook().fieldOfView;
  look.lights = renderer_->GetLook().lights;
  renderer_->SetLook(look);
  studio_ = studio;
  if (viewer_) renderer_->Draw(*viewer_);
  return studio;
}

model::UpDirection PlayerRun::NextUp() {
  if (!renderer_) return scene_.GetUp();
  scene_.SetUp(scene_.GetUp().Next());
  renderer_->SetUp(scene_);
  if (viewer_) {
    if (NUV3DViewpoint* viewpoint = viewer_->GetMain3DViewpoint())
      ViewScene::StartCamera(scene_, renderer_->Width(), renderer_->Height(), framing_)
          .ApplyTo(*viewpoint);
    // The turn's axis is fixed when it binds: it binds again to the new view, and goes on from
    // where it was as it went. A bound turn's first start begins its run from an end, and a
    // seek pauses it: started, then sought, then started again the way it went.
    const int state = status_.State();
    const int index = status_.Index();
    const auto play = [this] {
      Require("Play", [](NUVIMavletPlayerCusto& c) { return c.Play(); });
    };
    Rebind();
    if (index > 0) {
      play();
      Call("SetIndex", [index](NUVIMavletPlayerCusto& c) { return c.SetIndex(index); });
    }
    if (state == 3) play();
    if (state == 1) Require("OnPlayBack", [](NUVIMavletPlayerCusto& c) { return c.OnPlayBack(); });
    renderer_->Draw(*viewer_);
  }
  return scene_.GetUp();
}

NUVIMavletPlayerCusto& PlayerRun::Component() {
  NUVIMavletPlayerCusto* component = session_->Player().Component();
  if (!component) throw HostError::Failure("the player has no player customisation component");
  return *component;
}

void PlayerRun::Open() {
  if (invocation_.logPath) {
    // The model has been read by now, but it would be lost all the same.
    if (!invocation_.model.empty())
      SessionLog::RefuseOver(*invocation_.logPath, invocation_.model,
                             "the model " + ErrorWords::Quoted(invocation_.model));
    if (const auto& environment = invocation_.looks.environment)
      SessionLog::RefuseOver(*invocation_.logPath, *environment,
                             "--environment " + ErrorWords::Quoted(*environment));
    log_.Open(*invocation_.logPath);
  }
  try {
    session_->Open();
  } catch (const HostError& error) {
    log_.WriteText("error", ErrorWords::Printable(error.what()));
    throw;
  }
  NUVFrmWindow* window = session_->Views().PlayerWindow();
  viewer_ = window ? window->GetViewer() : nullptr;
  if (!viewer_) throw HostError::Failure("the frame window has no viewer");
  if (renderer_) renderer_->Attach(*viewer_);
  reports_ = PlayerReports::Install(
      *window, [this](PlayerReports::Kind kind, int value) { OnReport(kind, value); });
  if (!reports_) throw HostError::Failure("the player's display cannot be made");

  if (renderer_) {
    render::Renderer::Look look = renderer_->GetLook();
    look.lights =
        TurntableMode() ? render::Renderer::Lights::WithCamera : render::Renderer::Lights::InScene;
    renderer_->SetLook(look);
  }
  const RunSettings& given = invocation_.run;
  RunSettings settings = given;
  bool bounded = false;
  if (boundsNote_) {
    RunBounds::Stored stored;
    if (NUVSettingRepository* repository = Session::TurntableSettings()) {
      stored.file = NUVSettingStore::FilePath(*repository);
      float value = 0.f;
      if (SUCCEEDED(repository->ReadSetting("TurntableAngleValue", &value, 1)))
        stored.angle = value;
      if (SUCCEEDED(repository->ReadSetting("TurntableDurationValue", &value, 1)))
        stored.duration = value;
    }
    stored.kept = given.firstOption.empty() || !invocation_.saveSettings;
    const RunBounds::Bounded bounds = RunBounds::Of(given, stored);
    for (const std::string& note : bounds.notes) boundsNote_(note);
    if (bounds.angle) settings.angle = bounds.angle;
    if (bounds.duration) settings.duration = bounds.duration;
    bounded = bounds.angle || bounds.duration;
  }
  if (pace_) {
    planned_ =
        settings.duration ? *settings.duration : TurnDuration::Current(Component(), std::nullopt);
    settings.duration = *pace_;
  }
  // The command line's settings are for this run: the module saves what it plays with, so its
  // saves are held until someone changes the live settings panel (whose values the module then
  // saves as usual), unless --save-settings. A stored value taken within the limits for this
  // run, or a pace of its own, is never saved for it.
  if ((!given.firstOption.empty() && !invocation_.saveSettings) ||
      (bounded && given.firstOption.empty()) || pace_) {
    NUVSettingStore::HoldSaves();
    holding_ = true;
  }
  // Only what the command line asked for turns the run clockwise.
  const bool asked = given.angle || given.duration || given.counterClockwise || given.mode;
  PanelDriver::ApplySettings(
      *session_, settings,
      asked ? PanelDriver::UnaskedSense::Clockwise : PanelDriver::UnaskedSense::Kept);
  if (holding_) {
    NUVToolkitAccess::Observer observer;
    observer.propertyChanged = [this](NUVVidWidget*, const std::string&) {
      NUVSettingStore::ReleaseSaves(true);
      holding_ = false;
    };
    observer_ = NUVToolkitAccess::AddObserver(std::move(observer));
  }
  Init();
  // The turntable keeps its loop mode for the life of the process, across sessions: a run
  // without --loop says once rather than inherit what an earlier run in this process chose.
  // A turntable without loop modes (E_NOTIMPL) plays once: only an asked-for mode must be taken.
  const int mode = invocation_.run.loopMode.value_or(1);
  const auto change = [mode](NUVIMavletPlayerCusto& c) {
    NUVMavletMaxiPlayerLoopMode value = static_cast<NUVMavletMaxiPlayerLoopMode>(mode);
    return c.OnChangeLoopMode(value);
  };
  if (invocation_.run.loopMode) {
    Require("OnChangeLoopMode", change);
  } else {
    const HRESULT status = Call("OnChangeLoopMode", change);
    if (FAILED(status) && status != E_NOTIMPL)
      throw HostError::Failure("OnChangeLoopMode: the turntable refused (" +
                               CallStatus::Text(status) + ")");
  }
  status_.SetLoopMode(mode);
  status_.SetDuration(TurnDuration::Current(Component(), settings.duration));
}

// Binds the component twice, first to the window itself and then to a path holding just that
// window. Each call must succeed, so a refused first one stops the second.
void PlayerRun::Init() {
  NUVFrmWindow* window = session_->Views().PlayerWindow();
  if (!window) throw HostError::Failure("the player has no frame window");
  Require("Init object", [window](NUVIMavletPlayerCusto& c) { return c.Init(window); });
  Require("Init path", [window](NUVIMavletPlayerCusto& c) {
    NUVPathElement* path = new NUVPathElement;
    if (!path) return E_FAIL;
    path->AddChild(window);
    // The status is kept so that the path is released whether or not the component accepted it.
    const HRESULT status = c.Init(path);
    path->Release();
    return status;
  });
}

void PlayerRun::Rebind() {
  // Binding again ends the run bound before: the loop mode and the duration stay the
  // turntable's.
  Init();
  // A mode is sent again only if one was asked for or the present one is not 1. A run without
  // --loop still at mode 1 skips the call, because Require would throw on the E_NOTIMPL that Open
  // accepts; once the mode is 3, it is sent.
  if (invocation_.run.loopMode || status_.LoopMode() != 1) {
    const int mode = status_.LoopMode();
    Require("OnChangeLoopMode", [mode](NUVIMavletPlayerCusto& c) {
      NUVMavletMaxiPlayerLoopMode value = static_cast<NUVMavletMaxiPlayerLoopMode>(mode);
      return c.OnChangeLoopMode(value);
    });
  }
}

void PlayerRun::LoadModel(const std::string& path) {
  ShowModel(ViewScene::Load(path, ModelLimits()));
}

model::ImportLimits PlayerRun::ModelLimits() const {
  model::ImportLimits limits;
  limits.seconds = invocation_.importSeconds;
  if (invocation_.importMemoryMb) limits.memoryMb = *invocation_.importMemoryMb;
  limits.textureSide =
      model::ImportLimits::TextureSideFor(renderer_ ? renderer_->Width() : invocation_.width,
                                          renderer_ ? renderer_->Height() : invocation_.height);
  return limits;
}

void PlayerRun::ShowModel(model::Scene scene) {
  if (invocation_.up) scene.SetUp(*invocation_.up);
  scene_ = std::move(scene);
  if (renderer_) {
    renderer_->SetScene(scene_);
    scene_.ReleaseGeometry();
  }
  if (viewer_) {
    if (NUV3DViewpoint* viewpoint = viewer_->GetMain3DViewpoint()) {
      const int width = renderer_ ? renderer_->Width() : invocation_.width;
      const int height = renderer_ ? renderer_->Height() : invocation_.height;
      ViewScene::StartCamera(scene_, width, height, framing_).ApplyTo(*viewpoint);
    }
    Rebind();
    viewer_->Redraw();
  }
}

// Runs the call, logs its status and then runs the idle work, so anything that work logs comes
// after the line of the call that led to it. A failed status is logged and returned, not thrown;
// only a missing component throws, before anything is logged.
HRESULT PlayerRun::Call(const std::string& name,
                        const std::function<HRESULT(NUVIMavletPlayerCusto&)>& call) {
  const HRESULT status = call(Component());
  JsonWriter line = log_.Line();
  line.String("call", name).String("status", CallStatus::Text(status));
  log_.Write(line);
  NUVApplicationHost::RunIdle();
  return status;
}

void PlayerRun::Require(const std::string& name,
                        const std::function<HRESULT(NUVIMavletPlayerCusto&)>& call) {
  const HRESULT status = Call(name, call);
  if (FAILED(status))
    throw HostError::Failure(name + ": the turntable refused (" + CallStatus::Text(status) + ")");
}

// The status line is updated before the listener runs, so a listener that reads it sees the new
// value.
void PlayerRun::OnReport(PlayerReports::Kind kind, int value) {
  if (kind == PlayerReports::Kind::State)
    status_.SetState(value);
  else
    status_.SetIndex(value);
  if (listener_) listener_(kind, value);
}

bool PlayerRun::TurntableMode() const {
  // Open asks this before the settings panel is applied, so --mode has to win over the stored
  // setting. With neither --mode nor a repository, linked stays 0 and the answer is false.
  if (invocation_.run.mode) return *invocation_.run.mode == RunSettings::Mode::Turntable;
  int linked = 0;
  if (NUVSettingRepository* repository = Session::TurntableSettings())
    repository->ReadSetting("TurntableAmbienceLinked", &linked, 1);
  return linked == 1;
}

// Can run twice, from Quit and again from the destructor: the observer number and the flag are
// reset, so the second run does nothing. Observer 0 means none was added.
void PlayerRun::EndHold() {
  if (observer_ != 0) NUVToolkitAccess::RemoveObserver(observer_);
  observer_ = 0;
  // Whatever the run wrote of its own settings is forgotten.
  if (holding_) NUVSettingStore::ReleaseSaves(false);
  holding_ = false;
}

void PlayerRun::Unhook() {
  listener_ = {};
  if (reports_) {
    // Remove gives up the window's hold on the tap, Release gives up ours; the pointer is cleared
    // so that a later Unhook skips both.
    reports_->Remove();
    reports_->Release();
    reports_ = nullptr;
  }
  if (renderer_) {
    renderer_->SetListener({});
    renderer_->Detach();
  }
}

void PlayerRun::Quit() {
  if (quit_) return;
  // Set before the work starts, so that of Quit and Abandon only the first to be called acts, even
  // if it throws midway.
  quit_ = true;
  // Clear comes before Unhook, so that the reports it causes still reach the status line and the
  // listener, and before the log closes, since Call writes to it.
  if (session_->Player().Component())
    Call("Clear", [](NUVIMavletPlayerCusto& c) { return c.Clear(); });
  Unhook();
  session_->End();
  EndHold();
  log_.Close();
}

void PlayerRun::Abandon(const std::string& error) {
  if (quit_) return;
  quit_ = true;
  log_.WriteText("error", ErrorWords::Printable(error));
  Unhook();
  session_->End();
  EndHold();
  try {
    log_.Close();
  } catch (const HostError&) {
    // The first error is the one to report.
  }
}

}  // namespace nuvhost

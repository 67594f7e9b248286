#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/CommandLine.h"
#include "player/PlayerReports.h"
#include "player/StatusLine.h"
#include "player/ViewRenderer.h"
#include "player/ViewScene.h"
#include "session/Session.h"
#include "session/SessionLog.h"

class NUVIMavletPlayerCusto;
class NUVViewer;

namespace nuvhost {

class PanelCommands;

// What `play` and `record` share: the scene and the renderer of the viewer, a session on the
// chosen clock showing it, the player's reports (kept in a status line), and the calls that make
// the turntable ready to play with the settings of the command line. Calls made on the player
// customisation component are logged like those of a script.
class PlayerRun {
 public:
  using ReportListener = std::function<void(PlayerReports::Kind kind, int value)>;

  // Reads the scene and sets up the renderer (unless `render` is false). Throws a HostError
  // (failure) for a model that cannot be read or a renderer that cannot be made.
  // window: draws the view into the window whose GL context is current on this thread, through
  // that context's get-proc-address, instead of off screen.
  // emptyOnBadModel: a model that cannot be read leaves the view empty instead, and its error
  // in ModelError() (a desktop window shows it, where standard error is seen by no one).
  // sceneRead: told the scene once read, with the look of the view, before the renderer takes
  // it (and before the session is made): where others that draw it may be started. True: they
  // draw every frame, and the viewer's renderer takes the scene's up axis and bounds alone.
  using SceneRead = std::function<bool(const model::Scene& scene, const render::Renderer::Look&)>;
  PlayerRun(const Invocation& invocation, NUVApplicationHost::Clock clock, bool render,
            render::Renderer::ProcAddress window = nullptr, bool emptyOnBadModel = false,
            const SceneRead& sceneRead = {});
  // Ends the session if that was not done.
  ~PlayerRun();
  PlayerRun(const PlayerRun&) = delete;
  PlayerRun& operator=(const PlayerRun&) = delete;

  // Opens the session log (--log) and the session, puts the renderer on the viewer, applies the
  // settings options through the settings panel (before the component is bound, so that
  // validating the panel does not start a run of its own), initialises the component on the
  // frame window (Init object, Init path) and sets the loop mode. Throws a HostError on failure.
  void Open();
  // Play, or another call of the player's buttons: logged; answers its status.
  HRESULT Call(const std::string& name, const std::function<HRESULT(NUVIMavletPlayerCusto&)>& call);
  // Like Call, but a failed status is a HostError naming the call.
  void Require(const std::string& name, const std::function<HRESULT(NUVIMavletPlayerCusto&)>& call);
  // Clear, so that the experience ends and its settings are saved, then the end of the session;
  // closes the log. Throws a HostError when the log cannot be written.
  void Quit();
  // After an error: ends the session and closes the log without throwing again.
  void Abandon(const std::string& error);

  void SetReportListener(ReportListener listener) { listener_ = std::move(listener); }
  // record: before Open, an angle or duration beyond the settings panel's limits, given or
  // stored, is taken as the nearer limit for this run (RunBounds), each told to `note`.
  void BoundSettings(std::function<void(const std::string&)> note) {
    boundsNote_ = std::move(note);
  }

  // record --frames: before Open, the turn takes `seconds` for this run whatever the settings
  // say, its saves held; PlannedSeconds() then tells the duration the run would have had.
  void PaceTurn(float seconds) { pace_ = seconds; }
  float PlannedSeconds() const { return planned_; }

  NUVIMavletPlayerCusto& Component();
  Session& GetSession() { return *session_; }
  SessionLog& Log() { return log_; }
  StatusLine& Status() { return status_; }
  ViewRenderer* Renderer() { return renderer_.get(); }
  NUVViewer* Viewer() { return viewer_; }
  const Invocation& GetInvocation() const { return invocation_; }
  // The settings panel's driver of the open session.
  PanelCommands* Panel();

  // What the keys of the players change in the view, each drawn at once: the ground grid and
  // the axes shown or not, and the up axis, the next of +X, -X, +Y, -Y, +Z, -Z, with the camera
  // put back to the start view about it and the turn bound to that view, going on from where it was
  // (NextUp throws a HostError when the turntable refuses). No-ops without a renderer; each
  // answers what is now.
  // The scene drawn (kept with a renderer only): its up axis and bounds, the geometry being
  // released once the GL holds it.
  const model::Scene& GetScene() const { return scene_; }
  // Reads another model (in the importer's child process, as the command line's is read) and
  // shows it from its own start view, the turntable bound to that view. Throws a HostError
  // (failure) when it cannot be read; the scene shown is then kept.
  void LoadModel(const std::string& path);
  // LoadModel in two halves, so that the reading may run elsewhere: the limits of an import now,
  // and the scene read shown.
  model::ImportLimits ModelLimits() const;
  void ShowModel(model::Scene scene);
  // Why the command line's model is not shown (emptyOnBadModel); empty when it is.
  const std::string& ModelError() const { return modelError_; }
  // Makes both Init calls again, so that the turntable binds to the view as it is now (after
  // the person moved the camera). Throws a HostError when one is refused.
  void Rebind();

  bool ToggleGrid();
  bool ToggleAxes();
  // The technical look after the studio one and back, the run's own flags (--environment,
  // --exposure, ...) kept over either; true when the studio look is shown.
  bool NextLook();
  // The look shown: the one of --look, else of the command (play's technical one), until
  // NextLook changes it.
  bool StudioLook() const;
  model::UpDirection NextUp();

 private:
  void OnReport(PlayerReports::Kind kind, int value);
  void Init();
  void Unhook();
  // Whether the turn is in turntable mode (the lights go with the camera): --mode, else what
  // the settings hold.
  bool TurntableMode() const;
  // Lifts the hold on settings saves of a run whose settings are its own.
  void EndHold();

  const Invocation& invocation_;
  std::optional<bool> studio_;  // NextLook's choice
  SessionLog log_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<ViewRenderer> renderer_;
  // What the renderer shows: kept (with a renderer only) so that its up axis can be changed.
  model::Scene scene_;
  ViewFraming framing_;               // of the start view, kept for a new up axis
  PlayerReports* reports_ = nullptr;  // one reference of ours
  NUVViewer* viewer_ = nullptr;
  StatusLine status_;
  std::function<void(const std::string&)> boundsNote_;
  std::string modelError_;
  ReportListener listener_;
  std::optional<float> pace_;
  float planned_ = 0.f;
  bool quit_ = false;
  bool holding_ = false;
  int observer_ = 0;  // the toolkit observer that ends the hold on a live change
};

}  // namespace nuvhost

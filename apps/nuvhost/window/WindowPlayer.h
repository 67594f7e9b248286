#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/CameraPose.h"
#include "core/CommandLine.h"
#include "model/Camera.h"
#include "player/PlayerActions.h"
#include "render/Renderer.h"
#include "window/HelpOverlay.h"
#include "window/WindowLayout.h"

struct GLFWwindow;
class NUVViewer;

namespace nuvhost {

class BackgroundLoad;
class BackgroundRecord;
class FileBrowser;
class PortalChooser;
class PlayerBar;
class SceneCache;
class ViewRenderer;
class PlayerRun;
class SettingsDialog;

// The player of `play` in a desktop window: the 3D view fills the window and follows its size,
// the player bar runs along the bottom, the settings panel opens as a dialog over the view, the
// mouse moves the camera (left drag orbits, middle or shift drag pans, the wheel zooms, a
// double click frames the model), the keys are the terminal player's (space, b, arrows,
// Home/End, + and -, l, o, u, g, a, q) and the window's own (r resets the view, f or F11 goes
// full screen and back, h, ? or F1 shows the help; Escape closes the help, else the file
// chooser, else cancels a load, else stops a recording, else dismisses the note, else closes
// the panel, else quits), all listed in WindowBindings,
// and a model file dropped on the window, chosen with Ctrl+O or gone to with Page Up and Page
// Down among those of its folder is read in the background, the one shown playing on
// meanwhile, and then played in its place (and kept among the recent files). Ctrl+S or Print
// saves a PNG of the view into the pictures folder; R records a turn of the view as it is into
// the videos folder, in a `record` of its own. A note (an error, what a key did) goes at a click,
// at Escape or after kNoteMs. Redraws follow the viewer's redraw requests and input; while nothing
// happens the process sleeps until the next time-out.
class WindowPlayer {
 public:
  // How long a note stays, on the window's clock.
  static constexpr std::uint64_t kNoteMs = 8000;

  // Opens the window (its GL context current on this thread) at the invocation's size: null,
  // with the reason, when there is no display or it gives no OpenGL 3.3 context.
  static std::unique_ptr<WindowPlayer> Open(const Invocation& invocation, std::string& reason);
  ~WindowPlayer();
  WindowPlayer(const WindowPlayer&) = delete;
  WindowPlayer& operator=(const WindowPlayer&) = delete;

  // The GL entry points of the window's context, for the run's renderer.
  static void* ProcAddress(const char* name);

  // Shows run (made with ProcAddress, opened and playing) until the person quits: q, Escape
  // without a panel, the window's close box, SIGINT, SIGTERM or SIGHUP.
  void Run(PlayerRun& run);
  // The signal that ended the last Run, or 0.
  int QuitSignal() const { return quitSignal_; }

  // For Run and the benchmark: takes the run to show, and draws one frame of it (the view, then
  // the bar and the panel over it) to the screen. The times are those of the last frame.
  void Attach(PlayerRun& run);
  // Gives the run back (before it ends, its renderer in this window's context).
  void Detach();
  // Draws the view only when its camera, scene, size or look changed or the viewer asked for a
  // redraw; else the picture kept from the last one is shown under the UI.
  void DrawFrame();
  double LastUiMs() const { return uiMs_; }
  double LastFrameMs() const { return frameMs_; }
  // The controls of the last frame drawn, as --print-layout prints them.
  const WindowLayout& Layout() const { return layout_; }

 private:
  explicit WindowPlayer(GLFWwindow* window, const Invocation& invocation);

  struct Input;
  void InstallCallbacks();
  // Loads what was dropped on the window.
  void HandleInput();
  // In the UI's frame: the keys and the pointer the UI did not take go to the player and the
  // camera.
  void TakeInput();
  bool Key(int key, int mods);  // false when the key quits
  void Act(PlayerActions::Action action);
  void OpenSettings();
  void MoveCamera(double dx, double dy, float wheel);
  void FrameModel();
  // The view the model was shown from (its start view, or that of a new up axis), kept for r.
  void KeepStartView();
  void ResetView();
  // Full screen on the monitor the window is on, or back to the size and place it had.
  void ToggleFullScreen();
  // Reads a model in the background, in place of a load under way; FinishLoad shows it once read.
  void StartLoad(const std::string& path);
  void FinishLoad();
  // The desktop's file chooser where a portal gives one, else the window's own, on the folder
  // of the model shown.
  void OpenBrowser();
  // The folder of the model shown, or of the one last asked for; empty for none.
  std::string FolderShown() const;
  // The model file before (-1) or after (1) the one shown, or the one last gone to.
  void Step(int step);
  // Keeps path among the recent files.
  void Remember(const std::string& path);
  // What the pictures and recordings are named after.
  std::string Stem() const;
  // Once the view is drawn (the frame after Ctrl+S): its picture into the pictures folder.
  void TakePicture();
  // One turn of the view as it is now, with the settings the turntable holds, to a video.
  void StartRecord();
  void FinishRecord(bool cancelled);
  // Seconds until the UI needs a frame of its own (a load's time, a note's end).
  double UiDueS() const;
  void DismissNote();
  // The window never gets smaller than what the bar needs to show all its controls.
  void KeepMinimumSize();
  void LoadIcon();
  void SetTitle();
  void FeedUi();
  // Begins the UI's frame with the input handed to it.
  void BeginUi();
  // texture: the kept picture of the view to show under the UI, 0 when the view was drawn.
  void DrawUi(float width, float height, unsigned texture);
  // Whether the picture kept shows what the view would draw now.
  bool SceneUnchanged(ViewRenderer& renderer, NUVViewer& viewer) const;
  // Before playing from a view the user moved: the turntable binds to it again.
  void BindAgainIfMoved();

  GLFWwindow* window_;
  const Invocation& invocation_;
  PlayerRun* run_ = nullptr;
  std::unique_ptr<PlayerBar> bar_;
  std::unique_ptr<SettingsDialog> dialog_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<SceneCache> cache_;
  std::unique_ptr<BackgroundLoad> load_;
  std::unique_ptr<FileBrowser> browser_;
  std::unique_ptr<PortalChooser> portal_;
  std::unique_ptr<BackgroundRecord> record_;
  std::string recordPath_;      // the video being made
  std::string recordSettings_;  // the record's own settings folder, removed after it
  std::uint64_t recordStarted_ = 0;
  std::string browsed_;  // the model file last asked for, read or not: where Page Down goes on
  bool picturePending_ = false;
  std::uint64_t loadStarted_ = 0;  // on the window's clock
  std::string shownNote_;          // the note shown since noteSince_
  std::uint64_t noteSince_ = 0;
  int minimumWidth_ = 0;
  int minimumHeight_ = 0;
  bool sceneStale_ = true;  // the viewer asked for a redraw, or the scene changed
  int framesSeen_ = -1;     // the renderer's frame count at the picture kept
  model::Camera cachedCamera_;
  render::Renderer::Look cachedLook_;
  std::string model_;  // the model shown; empty for the built-in scene
  std::string note_;   // the last message for the person, shown over the bar
  WindowLayout layout_;
  WindowLayout printed_;
  bool printLayout_ = false;
  bool layoutPrinted_ = false;
  bool viewMoved_ = false;
  HelpOverlay help_;
  std::optional<CameraPose> startView_;
  int windowedX_ = 0, windowedY_ = 0, windowedWidth_ = 0, windowedHeight_ = 0;
  bool quit_ = false;
  int quitSignal_ = 0;
  int framebufferWidth_ = 0;
  int framebufferHeight_ = 0;
  unsigned icon_ = 0;
  double uiMs_ = 0;
  double frameMs_ = 0;
};

}  // namespace nuvhost

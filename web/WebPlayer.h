#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/CameraPose.h"
#include "core/CommandLine.h"
#include "player/PlayerActions.h"

namespace nuvhost {

class PlayerRun;

// The turntable in a web page: the session of `play` on the real clock, drawn into the page's
// WebGL2 canvas, driven by the page's bar, keys and pointer. The page calls Frame at each of the
// browser's animation frames; each other call answers the note to show, empty for none.
class WebPlayer {
 public:
  // Makes the WebGL2 context on the canvas `canvas` (a CSS selector) and opens the session of
  // the built-in scene, its settings in settingsDir, its texts in the message catalogues of
  // `language` (the browser's, as "fr-FR"; English where there is none). Throws a HostError
  // naming what failed.
  WebPlayer(const std::string& canvas, const std::string& settingsDir, const std::string& language,
            int width, int height);
  ~WebPlayer();
  WebPlayer(const WebPlayer&) = delete;
  WebPlayer& operator=(const WebPlayer&) = delete;

  // Fires the time-outs due and the idle work, follows the canvas's size in pixels, and draws
  // the view when it changed. True when a settings file was written since the last frame (the
  // page then makes its storage durable).
  bool Frame(int width, int height);

  // A bar button or key by its action's name (play, pause, playBack, playPause, stepForward,
  // stepBackward, goToBegin, goToEnd, speedUp, speedDown, nextLoopMode, nextUp, toggleGrid,
  // toggleAxes, resetView, frameModel).
  std::string Do(const std::string& action);
  // A character key of the window's (space, b, +, -, l, u, g, a, r); empty answer, and nothing
  // done, for another.
  std::string Key(const std::string& key);
  // The view's look by its name: "technical" (play's, the one it starts in) or "studio"
  // (record's: the environment's light, a contact shadow, tone mapping). The answer names a
  // look it does not know.
  std::string SetLook(const std::string& name);

  // The seek slider: progress 0 to 100.
  std::string Seek(int index);
  // The duration editor's text entered.
  std::string EnterDuration(const std::string& text);
  // A drag of dx, dy CSS pixels in a view `viewHeight` high: orbit, or pan; and the wheel.
  void Drag(float dx, float dy, bool pan, float viewHeight);
  void Zoom(float steps);

  // Reads a model file of the page's file system and shows it; the error (one line naming the
  // file) when it cannot be read, the scene shown then kept.
  std::string LoadModel(const std::string& path);

  // The settings panel: opened by the turntable (its player's options button, key o); what it
  // shows, as one JSON object ({"open":false}, or its title, name, compact flag, standard buttons
  // with their texts from the message catalogue, and its controls as the toolkit has them, in
  // the style's order); and the user's acts on it: a value entered in the first control bound
  // to a property, an event raised as its button would, a standard button pressed by its name
  // (OK, Cancel, ...), the panel closed as Escape (escape true) or its frame would.
  std::string OpenSettings();
  std::string Panel() const;
  std::string PanelEnter(const std::string& property, double value);
  std::string PanelRaise(const std::string& event);
  std::string PanelButton(const std::string& button);
  std::string PanelClose(bool escape);

  // Draws the view now, whatever changed (the frame benchmark).
  void DrawNow();

  // Ends the experience as quitting the window does: the turntable saves its settings.
  void End();

  // What the bar shows, as one JSON object: state, index, duration (s), loopMode, editor (the
  // duration editor's text), frames (drawn so far), model, look, error, renderError (the first
  // frame the GL could not draw, and why), and settingsReport: what
  // the settings service told of the settings files (a damaged one set aside, a save that failed),
  // one line each, the same message once.
  std::string State() const;

 private:
  void Act(PlayerActions::Action action, std::string& note);
  void BindAgainIfMoved(std::string& note);
  void MoveTo(const CameraPose& pose);
  CameraPose Pose() const;
  long long SettingsStamp() const;

  int context_ = 0;
  Invocation invocation_;
  std::unique_ptr<PlayerRun> run_;
  std::optional<CameraPose> startView_;
  std::string model_;
  bool moved_ = false;
  bool redraw_ = true;
  long long settingsStamp_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::string settingsReport_;
};

}  // namespace nuvhost

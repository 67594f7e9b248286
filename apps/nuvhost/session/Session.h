#pragma once

#include <memory>
#include <string>

#include "HostPlatform/application/NUVApplicationHost.h"
#include "core/CameraPose.h"
#include "session/HostPlayer.h"
#include "session/HostViews.h"

class NUVSettingRepository;

namespace nuvhost {

class PanelDriver;
class SessionLog;

struct SessionOptions {
  CameraPose camera = CameraPose::Default();
  std::string settingsDir;  // empty: the platform's rule
  std::string modulesDir;   // empty: ModuleLoader's search path
  NUVApplicationHost::Clock clock = NUVApplicationHost::Clock::Virtual;
};

// One use of the turntable by the host, shared by `script`, `play` and `record`: the clock,
// the settings directory, the loaded module, the frame layout with its windows, and the player
// with its player customisation component. Saves of settings repositories and the platform's
// check reports go to the session log, as do the views' and the player display's events.
class Session {
 public:
  Session(SessionOptions options, SessionLog& log);
  // Ends the session (End) if that was not done, then tears the views down unlogged.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Resets the clock, sets the settings directory, loads the module, makes the views and has
  // the player create its component. Throws HostError on failure.
  void Open();
  // Ends the experience: the component is released (its end stops the turn and saves the
  // settings, which is logged); nothing is logged afterwards and nothing is unloaded.
  void End();

  HostViews& Views() { return *views_; }
  HostPlayer& Player() { return player_; }
  SessionLog& Log() { return log_; }
  const std::string& ModulePath() const { return modulePath_; }
  // The settings panel's driver, from Open to End; null otherwise.
  PanelDriver* Panel() { return panel_.get(); }

  // The repository the turntable keeps its settings in.
  static NUVSettingRepository* TurntableSettings();
  // A {"value":{"repository":...,key:value...}} line with what `repository` holds now.
  void LogStoredValues(const NUVSettingRepository& repository);

 private:
  void Unhook();

  SessionOptions options_;
  SessionLog& log_;
  std::string modulePath_;
  std::unique_ptr<HostViews> views_;
  HostPlayer player_;
  std::unique_ptr<PanelDriver> panel_;
  bool ended_ = false;
};

}  // namespace nuvhost

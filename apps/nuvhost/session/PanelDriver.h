#pragma once

#include <set>
#include <span>
#include <string>

#include "HostPlatform/toolkit/NUVToolkitAccess.h"
#include "session/PanelCommands.h"

class NUVVidFraDialog;
class NUVVidFraWindow;
class NUVVidWidget;

namespace nuvhost {

class Session;
struct RunSettings;

// The settings panel as the host sees it: logs its windows opening and closing and the
// property changes its widget announces, runs the `panel` commands of a script on the open
// panel as its controls would, and applies the settings options of a run through it.
//
// Log lines:
//   {"panel":{"event":"opened","title":..,"name":..,"Angle":..,"Duration":..,"Clockwise":..,
//             "TurntableMode":..}}   the values the panel shows when it opens
//   {"panel":{"event":"closed","reason":"frame"|"escape"|"button"|"content-destroyed"|
//             "hidden"|"destroyed"}}
//   {"changed":"Angle"}              a property change announced by a widget
//   {"value":..}                     the answer of `panel get`
class PanelDriver : public PanelCommands {
 public:
  // Observes the toolkit for the session's log until destroyed.
  explicit PanelDriver(Session& session);
  ~PanelDriver() override;
  PanelDriver(const PanelDriver&) = delete;
  PanelDriver& operator=(const PanelDriver&) = delete;

  // panel set PROPERTY VALUE | get PROPERTY | click EVENT | close
  std::string Run(std::span<const std::string> words) override;

  // The open settings panel: the last open dialog whose content is the turntable's settings
  // widget, or null.
  static NUVVidFraDialog* OpenPanel();

  // What `panel set`, `panel click` and `panel close` do to the open settings panel, for the
  // script and for the window's dialog alike: enter a value as the first control bound to the
  // property would, raise an event as its button would, close the panel by its frame or its
  // Escape key. Each fails with "no settings panel is open" when none is.
  static NUVToolkitResult Enter(const std::string& property, double value);
  static NUVToolkitResult Raise(const std::string& event);
  static NUVToolkitResult Close(NUVToolkitAccess::CloseReason how);

  // What a run that sets something but no sense enters for it: the command line's runs turn
  // clockwise unless --ccw; the player's settings form keeps the sense the panel shows.
  enum class UnaskedSense { Clockwise, Kept };

  // Opens the panel of the session's component (OnSimulationOptions), enters the given angle,
  // duration, sense and mode in its controls, which bound them by their limits, and validates
  // it; idle work runs after each step, as after each of a user's actions. Validating restarts
  // the turn with the new values. Without any of these settings nothing is done; with any, an
  // unasked sense is entered as `unasked` says. Throws HostError naming the option when the
  // panel does not open or refuses a value.
  static void ApplySettings(Session& session, const RunSettings& settings,
                            UnaskedSense unasked = UnaskedSense::Clockwise);

 private:
  void Opened(NUVVidFraWindow* window);
  void Closed(NUVVidFraWindow* window, const char* reason);

  Session& session_;
  int observer_ = 0;
  std::set<const NUVVidFraWindow*> panels_;  // opened and logged, not yet closed
};

}  // namespace nuvhost

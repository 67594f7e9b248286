#pragma once

#include <string>
#include <vector>

#include "CommandLine.h"

class NUVIMavletPlayerCusto;

namespace nuvhost {

class PanelCommands;

// The answers of the player's settings form, entered in the settings panel as a person would:
// open the panel, set the controls that were answered, validate. What was not answered keeps
// the value the panel opens with (the command-line options go through
// PanelDriver::ApplySettings, where a run that sets anything is clockwise unless --ccw).
class PanelSettings {
 public:
  // Whether `settings` holds anything for the panel (the loop mode is the player's own).
  static bool Needed(const RunSettings& settings);

  // The `panel` commands (without the word "panel") that set `settings` and validate.
  static std::vector<std::vector<std::string>> Commands(const RunSettings& settings);

  // Opens the panel of `component` and runs Commands through `panel`, with idle work after
  // each step. Throws a HostError (failure) when the panel does not open or refuses a command.
  static void Apply(const RunSettings& settings, NUVIMavletPlayerCusto& component,
                    PanelCommands& panel);
};

}  // namespace nuvhost

/*
 * Turns the settings given for a run into set commands for the settings panel, opens that panel
 * through the player component and runs the commands in order, the validating click last.
 */
#include "PanelSettings.h"

#include "HostError.h"
#include "HostPlatform/application/NUVApplicationHost.h"
#include "JsonWriter.h"
#include "NUVIMavletPlayerCusto.h"
#include "PanelCommands.h"

namespace nuvhost {

bool PanelSettings::Needed(const RunSettings& settings) {
  return settings.angle || settings.duration || settings.counterClockwise || settings.clockwise ||
         settings.mode;
}

std::vector<std::vector<std::string>> PanelSettings::Commands(const RunSettings& settings) {
  std::vector<std::vector<std::string>> commands;
  if (settings.angle)
    commands.push_back({"set", "Angle", JsonWriter::FormatFloat(*settings.angle)});
  if (settings.duration)
    commands.push_back({"set", "Duration", JsonWriter::FormatFloat(*settings.duration)});
  // Counter-clockwise wins when both are given; the widget keeps one value for the pair, so one
  // command is enough.
  if (settings.counterClockwise)
    commands.push_back({"set", "CounterClockwise", "1"});
  else if (settings.clockwise)
    commands.push_back({"set", "Clockwise", "1"});
  if (settings.mode)
    commands.push_back(
        {"set", *settings.mode == RunSettings::Mode::Turntable ? "TurntableMode" : "OrbitalMode",
         "1"});
  // Must stay last, since validating hands over the values and ends the widget. It is added even
  // when no setting is given.
  commands.push_back({"click", "ValidateTurnTable"});
  return commands;
}

void PanelSettings::Apply(const RunSettings& settings, NUVIMavletPlayerCusto& component,
                          PanelCommands& panel) {
  const HRESULT status = component.OnSimulationOptions();
  NUVApplicationHost::RunIdle();
  if (FAILED(status)) throw HostError::Failure("settings: the settings panel does not open");
  for (const std::vector<std::string>& words : Commands(settings)) {
    // An empty answer means success. A problem with a set command throws before the click is
    // reached, so values already set are not handed over.
    const std::string problem = panel.Run(words);
    NUVApplicationHost::RunIdle();
    if (!problem.empty()) throw HostError::Failure("settings: " + problem);
  }
}

}  // namespace nuvhost

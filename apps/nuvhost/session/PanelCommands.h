#pragma once

#include <span>
#include <string>

namespace nuvhost {

// The `panel` commands of a session script, provided by the settings panel's driver. A script
// runner without one answers them with a script error.
class PanelCommands {
 public:
  virtual ~PanelCommands() = default;

  // Runs `panel WORDS...` (`words` excludes "panel"). Answers an empty text, or the reason the
  // command cannot run (for the script error).
  virtual std::string Run(std::span<const std::string> words) = 0;
};

}  // namespace nuvhost

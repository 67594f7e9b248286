#pragma once

#include <ctime>
#include <string>

namespace nuvhost {

// The folders of the desktop's conventions (the XDG base and user directories) that the window
// keeps its files in, and names there that take nothing's place.
class DesktopFolders {
 public:
  // $XDG_STATE_HOME, else ~/.local/state; empty without either $XDG_STATE_HOME or $HOME.
  static std::string StateHome();
  // The user's folder of `kind` ("PICTURES", "VIDEOS") as user-dirs.dirs names it
  // ($XDG_CONFIG_HOME, else ~/.config), else ~/Pictures or ~/Videos, made when missing; else
  // the home folder; empty (with the reason) when none can be had.
  static std::string UserFolder(const std::string& kind, std::string& reason);

  // "STEM-YYYYMMDD-HHMMSS.EXT" in `folder` at `when` (local time), with "-2", "-3"... before
  // the extension while the name is taken, made there as an empty file of ours (0666 less the
  // umask) so that no one else's takes it meanwhile; empty, with the reason, when none can be made.
  // The stem is the model's name without its extension, what a file name cannot hold replaced.
  static std::string ClaimName(const std::string& folder, const std::string& stem,
                               const std::string& extension, std::time_t when, std::string& reason);
};

}  // namespace nuvhost

#pragma once

#include <string>
#include <vector>

namespace nuvhost {

// Finds the turntable module and loads it as the real host does: dlopen with RTLD_NOW |
// RTLD_LOCAL, whose static initialisers make the module's dictionary entries. Modules are never
// unloaded.
class ModuleLoader {
 public:
  static constexpr const char* kModuleFile = "libNUVRbaTurntable.so";
  // What Load answers in a program that holds the module (the web page's).
  static constexpr const char* kLinkedIn = "NUVRbaTurntable (linked in)";

  // Where to look, in order: `modulesDir` alone when given; else each directory of
  // $NUV_MODULE_PATH (separated by ':'); else the directory of the running executable, then
  // the platform's modules directory (NUVPlatformFiles::ModuleDirectory).
  static std::vector<std::string> SearchPath(const std::string& modulesDir);

  // Loads the first kModuleFile found on the search path and answers its path. Throws a
  // HostError naming the file when it is nowhere, is damaged (its headers name bytes past its
  // end) or cannot be loaded.
  static std::string Load(const std::string& modulesDir);

  // The directory of the running executable (from /proc/self/exe); empty when unknown.
  static std::string ExecutableDirectory();
};

}  // namespace nuvhost

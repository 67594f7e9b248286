#include "core/ModuleLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "HostPlatform/runtime/NUVPlatformFiles.h"
#include "core/ElfHeaders.h"
#include "core/HostError.h"

namespace nuvhost {

std::vector<std::string> ModuleLoader::SearchPath(const std::string& modulesDir) {
  if (!modulesDir.empty()) return {modulesDir};
  std::vector<std::string> dirs;
  if (const char* value = std::getenv("NUV_MODULE_PATH"); value && *value) {
    const std::string list = value;
    std::size_t start = 0;
    while (start <= list.size()) {
      const std::size_t end = std::min(list.find(':', start), list.size());
      if (end > start) dirs.push_back(list.substr(start, end - start));
      start = end + 1;
    }
    if (!dirs.empty()) return dirs;
  }
  // Beside the executable (the build tree), then the platform's modules folder (in an installed
  // tree, the product's folder of modules under the library folder).
  for (const std::string& dir : {ExecutableDirectory(), NUVPlatformFiles::ModuleDirectory()})
    if (!dir.empty() && std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(dir);
  return dirs;
}

std::string ModuleLoader::ExecutableDirectory() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return exe.parent_path().string();
}

std::string ModuleLoader::Load(const std::string& modulesDir) {
#ifdef NUV_MODULE_LINKED_IN
  // The web page's program holds the module's objects: their static initialisers registered it
  // before main, as dlopen runs them here.
  (void)modulesDir;
  return kLinkedIn;
#endif
  const std::vector<std::string> dirs = SearchPath(modulesDir);
  std::string searched;
  for (const std::string& dir : dirs) {
    std::string path = (std::filesystem::path(dir) / kModuleFile).string();
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
      if (!searched.empty()) searched += ", ";
      searched += dir;
      continue;
    }
    // A file cut short would be mapped all the same and kill us with SIGBUS when touched.
    const ElfHeaders::Check check = ElfHeaders::Of(path);
    switch (check.verdict) {
      case ElfHeaders::Verdict::Sound:
        break;
      case ElfHeaders::Verdict::Damaged:
        throw HostError::Failure(path + ": the module file is damaged (" + check.why + ")");
      case ElfHeaders::Verdict::Foreign:
        throw HostError::Failure(path + ": the module file is not for this host (" + check.why +
                                 ")");
      case ElfHeaders::Verdict::Unreadable:
        throw HostError::Failure(path + ": cannot read the module file: " + check.why);
    }
    // RTLD_LOCAL: the module reaches the platform through the platform library it links, not
    // through symbols of ours.
    if (!dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      const char* reason = dlerror();
      throw HostError::Failure(path +
                               ": cannot load the module: " + (reason ? reason : "unknown reason"));
    }
    return path;
  }
  throw HostError::Failure(std::string(kModuleFile) + ": not found in " +
                           (searched.empty() ? "any directory" : searched) +
                           " (see --modules and $NUV_MODULE_PATH)");
}

}  // namespace nuvhost

#include "HostPlatform/runtime/NUVPlatformFiles.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

// Both relative to the library's folder: where the install puts the resources, and where the
// build tree links them (the build tree keeps every library in one folder).
#ifndef NUV_INSTALLED_RESOURCE_DIR
#define NUV_INSTALLED_RESOURCE_DIR "../share/NUVRbaTurntable/resources"
#endif
#ifndef NUV_BUILD_RESOURCE_DIR
#define NUV_BUILD_RESOURCE_DIR NUV_INSTALLED_RESOURCE_DIR
#endif
// Relative to the library's folder too: where the install puts the modules. The build tree
// builds them beside the library.
#ifndef NUV_INSTALLED_MODULE_DIR
#define NUV_INSTALLED_MODULE_DIR "NUVRbaTurntable/modules"
#endif

namespace {

// Any object of this library: the loader says which file it came from.
const char kInThisLibrary = 0;

// The module's file name, which marks the folder that holds it.
constexpr const char* kModuleFile = "libNUVRbaTurntable.so";

}  // namespace

std::string NUVPlatformFiles::LibraryDirectory() {
  Dl_info info{};
  if (!dladdr(&kInThisLibrary, &info) || !info.dli_fname || !*info.dli_fname) return {};
  std::error_code error;
  const std::filesystem::path library = std::filesystem::absolute(info.dli_fname, error);
  if (error) return {};
  return library.parent_path().lexically_normal().string();
}

std::string NUVPlatformFiles::ResourceDirectory() {
#ifdef NUV_FIXED_RESOURCE_DIR
  // A program of the web build: its own file system's folder, unless its runner names another.
  if (const char* dir = std::getenv("NUV_RESOURCE_DIR"); dir && *dir) return dir;
  return NUV_FIXED_RESOURCE_DIR;
#endif
  const std::filesystem::path library = LibraryDirectory();
  if (library.empty()) return {};
  const std::filesystem::path installed = library / NUV_INSTALLED_RESOURCE_DIR;
  for (const std::filesystem::path& candidate : {installed, library / NUV_BUILD_RESOURCE_DIR}) {
    std::error_code error;
    if (!std::filesystem::is_directory(candidate, error)) continue;
    const std::filesystem::path found = std::filesystem::weakly_canonical(candidate, error);
    return (error ? candidate.lexically_normal() : found).string();
  }
  return installed.lexically_normal().string();
}

std::string NUVPlatformFiles::ModuleDirectory() {
  const std::filesystem::path library = LibraryDirectory();
  if (library.empty()) return {};
  const std::filesystem::path installed = (library / NUV_INSTALLED_MODULE_DIR).lexically_normal();
  for (const std::filesystem::path& candidate : {installed, library}) {
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate / kModuleFile, error)) return candidate.string();
  }
  return installed.string();
}

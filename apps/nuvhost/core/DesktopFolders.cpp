#include "core/DesktopFolders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace nuvhost {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value == '/' ? value : "";
}

// The value of XDG_<kind>_DIR in user-dirs.dirs: "$HOME/Pictures" or an absolute path, quoted.
std::string FromUserDirs(const std::string& kind, const std::string& home) {
  std::string config = Env("XDG_CONFIG_HOME");
  if (config.empty() && !home.empty()) config = home + "/.config";
  if (config.empty()) return {};
  std::ifstream in(config + "/user-dirs.dirs");
  const std::string key = "XDG_" + kind + "_DIR=\"";
  std::string line;
  std::string found;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) != 0) continue;
    const std::size_t close = line.rfind('"');
    if (close <= key.size()) continue;
    std::string value = line.substr(key.size(), close - key.size());
    if (value.rfind("$HOME", 0) == 0) {
      if (home.empty()) continue;
      value.replace(0, 5, home);
    }
    // The home folder itself means "not set", as xdg-user-dirs writes it for a folder removed.
    if (value.empty() || value[0] != '/' || value == home || value == home + "/") continue;
    found = value;
  }
  return found;
}

bool MakeFolder(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return std::filesystem::is_directory(path, error);
}

// What a file name of ours may hold: no separators, no controls, not beginning with a dot.
std::string Cleaned(const std::string& stem) {
  std::string cleaned;
  for (const char c : stem) {
    const auto u = static_cast<unsigned char>(c);
    cleaned += c == '/' || u < 0x20 || u == 0x7f ? '_' : c;
  }
  while (!cleaned.empty() && cleaned[0] == '.') cleaned.erase(0, 1);
  if (cleaned.size() > 100) cleaned.resize(100);
  return cleaned.empty() ? "nuvhost" : cleaned;
}

}  // namespace

std::string DesktopFolders::StateHome() {
  std::string state = Env("XDG_STATE_HOME");
  if (!state.empty()) return state;
  const std::string home = Env("HOME");
  return home.empty() ? "" : home + "/.local/state";
}

std::string DesktopFolders::UserFolder(const std::string& kind, std::string& reason) {
  std::string home = Env("HOME");
  std::string folder = FromUserDirs(kind, home);
  if (folder.empty() && !home.empty())
    folder = home + (kind == "VIDEOS" ? "/Videos" : kind == "PICTURES" ? "/Pictures" : "");
  if (!folder.empty() && MakeFolder(folder)) return folder;
  if (!home.empty() && MakeFolder(home)) return home;
  reason = folder.empty() ? "no home folder ($HOME is not set)"
                          : folder + ": cannot be made: " + std::strerror(errno);
  return {};
}

std::string DesktopFolders::ClaimName(const std::string& folder, const std::string& stem,
                                      const std::string& extension, std::time_t when,
                                      std::string& reason) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = folder + "/" + Cleaned(stem) + "-" + stamp;
  for (int n = 1; n < 1000; ++n) {
    std::string path = base;
    if (n > 1) path += "-" + std::to_string(n);
    path += extension;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) {
      reason = path + ": " + std::strerror(errno);
      return {};
    }
  }
  reason = base + extension + ": every name is taken";
  return {};
}

}  // namespace nuvhost

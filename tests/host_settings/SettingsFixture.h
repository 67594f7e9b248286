#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/settings/NUVSettingStore.h"
#include "HostPlatform/testing/NUVTestSettings.h"
#include "NUVSettingRepository.h"
#include "Processes.h"
#include "TempDir.h"

// One integer value of `key`, or `otherwise` when it reads none.
inline int ReadInt(NUVSettingRepository* repository, const char* key, int otherwise = -1) {
  int value = otherwise;
  repository->ReadSetting(key, &value, 1);
  return value;
}

inline HRESULT WriteInt(NUVSettingRepository* repository, const char* key, int value) {
  return repository->WriteSetting(key, &value, 1);
}

// Each test gets its own settings directory and starts like a new process.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.Make("nuvsettings")) << temp_.Error();
    dir_ = temp_.Path();
    nuvtest::SetSettingsDirectory(dir_);
    nuvtest::ForgetRepositories();
    nuvtest::SetSaveFault(nuvtest::SaveStep::Lock, nuvtest::SaveFaultMode::Off);
  }
  void TearDown() override {
    nuvtest::ForgetRepositories();
    nuvtest::SetSettingsDirectory("");
    nuvtest::SetSaveFault(nuvtest::SaveStep::Lock, nuvtest::SaveFaultMode::Off);
    NUVSettingStore::SetSaveObserver({});
    temp_.Remove();
  }

  static NUVSettingRepository* Open(const char* name = "Test") {
    return NUVSettingRepository::GetRepository(name, 0, 1, nullptr);
  }
  // As a new process would see it.
  static NUVSettingRepository* Reopen(const char* name = "Test") {
    nuvtest::ForgetRepositories();
    return Open(name);
  }

  std::string PathOf(const std::string& name = "Test") const { return dir_ + "/" + name + ".toml"; }

  static std::optional<std::string> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Put(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Names of the files in the settings directory, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs `body` in a child process, as another program using the same settings would, and
  // answers its pid; the child's exit status is body's result.
  static pid_t Spawn(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
      nuvtest::ForgetRepositories();
      _exit(body());
    }
    return pid;
  }
  static int Wait(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  nuvtestsupport::TempDir temp_;
  std::string dir_;
};

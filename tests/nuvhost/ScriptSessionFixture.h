#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/HostError.h"
#include "session/ScriptRunner.h"
#include "session/Session.h"
#include "session/SessionLog.h"

namespace nuvhost {

// An open session on the real module with its own settings folder, logging to a file, and a
// script runner on it. The module's animator is process-wide: it keeps what earlier sessions of
// the process gave it.
class ScriptSession {
 public:
  explicit ScriptSession(NUVApplicationHost::Clock clock = NUVApplicationHost::Clock::Virtual) {
    // One folder per process: ctest runs the cases side by side.
    const std::string dir =
        testing::TempDir() + "nuvhost_script_errors_" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/settings");
    dir_ = dir;
    logPath_ = dir + "/log.jsonl";
    log_.Open(logPath_);
    SessionOptions options;
    options.settingsDir = dir + "/settings";
    options.modulesDir = NUVHOST_MODULE_DIR;
    options.clock = clock;
    session_ = std::make_unique<Session>(options, log_);
    session_->Open();
    runner_ = std::make_unique<ScriptRunner>(*session_);
  }
  ~ScriptSession() {
    runner_.reset();
    session_.reset();
    log_.Close();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  ScriptRunner& Runner() { return *runner_; }
  Session& Get() { return *session_; }

  // Runs the lines; answers the message and status of the error they end with, or "".
  std::string Run(const std::vector<std::string>& lines, int* status = nullptr) {
    try {
      int number = 0;
      for (const std::string& line : lines) runner_->RunLine(++number, line);
    } catch (const HostError& error) {
      if (status) *status = error.Status();
      return error.what();
    }
    return "";
  }

  // The lines logged so far (each is flushed as it is written).
  std::vector<std::string> LogLines() const {
    std::ifstream in(logPath_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string LastLogLine() {
    log_.Close();
    std::ifstream in(logPath_);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    return last;
  }

 private:
  SessionLog log_;
  std::string dir_;
  std::string logPath_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<ScriptRunner> runner_;
};

}  // namespace nuvhost

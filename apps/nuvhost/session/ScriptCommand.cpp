#include "session/ScriptCommand.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#include "core/CommandLine.h"
#include "core/ErrorWords.h"
#include "core/HostError.h"
#include "session/ScriptRunner.h"
#include "session/Session.h"
#include "session/SessionLog.h"

namespace nuvhost {

namespace {

SessionOptions OptionsOf(const Invocation& invocation) {
  SessionOptions options;
  options.camera = invocation.camera;
  options.settingsDir = invocation.settingsDir;
  options.modulesDir = invocation.modulesDir;
  options.clock = invocation.clock;
  return options;
}

}  // namespace

void ScriptCommand::Run(const Invocation& invocation) {
  const bool fromInput = invocation.scriptPath == "-";
  const std::string scriptName = fromInput ? "standard input" : invocation.scriptPath;
  std::ifstream file;
  if (!fromInput) {
    // A folder opens, and reads as an empty script that would run the session for nothing.
    std::error_code kind;
    if (std::filesystem::is_directory(invocation.scriptPath, kind))
      throw HostError::Failure(scriptName + ": is a folder, not a script");
    file.open(invocation.scriptPath);
    if (!file)
      throw HostError::Failure(scriptName + ": cannot read the script: " + std::strerror(errno));
  }
  // A log written over the script it logs would leave neither: the script is read as it is
  // truncated, and a run of what is left of it passes.
  if (invocation.logPath)
    SessionLog::RefuseOver(
        *invocation.logPath, invocation.scriptPath,
        "the script " + (fromInput ? scriptName : ErrorWords::Quoted(scriptName)));
  std::istream& in = fromInput ? std::cin : file;

  // A script's log is its result: without --log it goes to standard output.
  SessionLog log;
  log.Open(invocation.logPath.value_or("-"));
  Session session(OptionsOf(invocation), log);
  try {
    try {
      session.Open();
    } catch (const HostError& error) {
      log.WriteText("error", ErrorWords::Printable(error.what()));
      throw;
    }
    ScriptRunner runner(session);
    try {
      runner.Run(in);
    } catch (const HostError& error) {
      // The log holds the error already; standard error also names the script.
      throw HostError(error.Status(), scriptName + ": " + error.what());
    }
    session.End();
  } catch (const HostError&) {
    session.End();
    try {
      log.Close();
    } catch (const HostError&) {
      // The first error is the one to report.
    }
    throw;
  }
  log.Close();
}

}  // namespace nuvhost

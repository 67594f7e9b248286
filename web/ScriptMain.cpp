// nuvhost.js: nuvhost's `script` command in WebAssembly, run by node, writing the same log as
// nuvhost for the same script and options. The module is linked in; other commands are nuvhost's.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "SettingsReports.h"
#include "core/CommandLine.h"
#include "core/ErrorWords.h"
#include "core/HostError.h"
#include "session/ScriptCommand.h"

namespace {

void PrintError(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "nuvhost: %s\n", nuvhost::ErrorWords::Printable(message).c_str());
}

int Run(const std::vector<std::string>& args) {
  using nuvhost::HostError;
  using nuvhost::Invocation;
  // A run whose settings could not be loaded or saved fails, after it ends.
  nuvhost::SettingsReports settings;
  try {
    const Invocation invocation = nuvhost::CommandLine::Parse(args);
    switch (invocation.command) {
      case Invocation::Command::Help:
        std::fputs(nuvhost::CommandLine::Usage(), stdout);
        return 0;
      case Invocation::Command::Version:
        std::printf("nuvhost %s\n", NUVHOST_VERSION);
        return 0;
      case Invocation::Command::Script:
        nuvhost::ScriptCommand::Run(invocation);
        return settings.Print() ? HostError::kFailure : 0;
      case Invocation::Command::Play:
      case Invocation::Command::Record:
        throw HostError::Usage(args.front() +
                               ": this build runs session scripts only (script FILE)");
    }
  } catch (const HostError& error) {
    settings.Print();
    if (*error.what() != '\0') PrintError(error.what());
    return error.Status();
  }
  return HostError::kFailure;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "nuvhost: internal error: %s\n",
                 nuvhost::ErrorWords::Printable(error.what()).c_str());
    return 1;
  }
}

#include "HostApplication.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "PlayCommand.h"
#include "SettingsReports.h"
#include "core/CommandLine.h"
#include "core/ErrorWords.h"
#include "core/HostError.h"
#include "record/BatchRecord.h"
#include "record/RecordCommand.h"
#include "session/ScriptCommand.h"

namespace nuvhost {

namespace {

void PrintError(const std::string& message) {
  std::fflush(stdout);
  // Messages name files and models as they were given: their controls go out as escapes.
  std::fprintf(stderr, "nuvhost: %s\n", ErrorWords::Printable(message).c_str());
}

}  // namespace

int HostApplication::Run(std::span<const std::string> args) {
  // A run whose settings could not be loaded or saved fails, after it ends.
  SettingsReports settings;
  const auto succeeded = [&settings] { return settings.Print() ? HostError::kFailure : 0; };
  // What an allocation that fails says of the run: the frames' size is what takes the most.
  std::string memoryNote;
  try {
    const Invocation invocation = CommandLine::Parse(args);
    if (invocation.command == Invocation::Command::Play ||
        invocation.command == Invocation::Command::Record)
      memoryNote = " (--size " + std::to_string(invocation.width) + "x" +
                   std::to_string(invocation.height) + ": " +
                   std::to_string(std::uint64_t{4} * invocation.width * invocation.height >> 20) +
                   " MB a frame, more with --msaa)";
    switch (invocation.command) {
      case Invocation::Command::Help:
        std::fputs(CommandLine::Usage(), stdout);
        return 0;
      case Invocation::Command::Version:
        std::printf("nuvhost %s\n", NUVHOST_VERSION);
        return 0;
      case Invocation::Command::Play:
        RunPlay(invocation);
        return succeeded();
      case Invocation::Command::Record:
        RunRecord(invocation);
        return succeeded();
      case Invocation::Command::Script:
        RunScript(invocation);
        return succeeded();
    }
  } catch (const HostError& error) {
    settings.Print();
    // A player quit by a signal has nothing to say but its status.
    if (*error.what() != '\0') PrintError(error.what());
    return error.Status();
  } catch (const std::bad_alloc&) {
    settings.Print();
    PrintError("not enough memory for the run" + memoryNote);
    return HostError::kFailure;
  }
  return HostError::kFailure;
}

void HostApplication::RunPlay(const Invocation& invocation) {
  PlayCommand(invocation).Run();
}

void HostApplication::RunRecord(const Invocation& invocation) {
  if (invocation.batch)
    BatchRecord(invocation).Run();
  else
    RecordCommand(invocation).Run();
}

void HostApplication::RunScript(const Invocation& invocation) {
  ScriptCommand::Run(invocation);
}

}  // namespace nuvhost

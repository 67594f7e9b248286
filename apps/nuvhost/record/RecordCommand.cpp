#include "record/RecordCommand.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "NUVIMavletPlayerCusto.h"
#include "core/CommandLine.h"
#include "core/ErrorWords.h"
#include "core/HostError.h"
#include "encode/GifWriter.h"
#include "player/PlayerRun.h"
#include "player/SignalPipe.h"
#include "record/PoseFrames.h"
#include "record/ProgressBar.h"
#include "record/RecordOutput.h"
#include "record/RunEnd.h"
#include "record/RunFrames.h"

namespace nuvhost {

RecordCommand::RecordCommand(const Invocation& invocation)
    : invocation_(invocation), progress_(::isatty(STDERR_FILENO) == 1) {
  // The window that runs a record in the background reads its progress from a pipe.
  const char* asked = std::getenv("NUV_RECORD_PROGRESS");
  if (asked && std::string(asked) == "1") progress_ = true;
}

void RecordCommand::Run() {
  // From here on SIGINT, SIGTERM and SIGHUP stop the run between two ticks, and its temporary
  // file goes with it; the status tells which signal (128 + it).
  SignalPipe signals;
  int stopSignal = 0;
  const auto stopped = [&] {
    if (stopSignal == 0) stopSignal = signals.Take().quitSignal;
    return stopSignal != 0;
  };
  PlayerRun run(invocation_, NUVApplicationHost::Clock::Virtual, true);
  // Started before the session, so that a destination that cannot be written stops the run
  // before it begins. A FIFO waits here for its reader, and a signal ends the wait.
  std::unique_ptr<RecordOutput> started;
  try {
    started = std::make_unique<RecordOutput>(
        invocation_.output, invocation_.width, invocation_.height,
        invocation_.background && invocation_.background->transparent,
        invocation_.quality.value_or(RecordOutput::kDefaultQuality),
        invocation_.encodeThreads.value_or(encode::GifWriter::DefaultThreads()), invocation_.sheet);
  } catch (const HostError&) {
    if (stopped())
      throw HostError(128 + stopSignal, invocation_.output +
                                            ": not written, the run was stopped by " +
                                            SignalPipe::Name(stopSignal));
    throw;
  }
  RecordOutput& output = *started;
  run.BoundSettings([](const std::string& note) {
    std::fprintf(stderr, "nuvhost: note: %s\n", ErrorWords::Printable(note).c_str());
  });
  if (invocation_.frames)
    run.PaceTurn(static_cast<float>(PoseFrames::TurnSeconds(*invocation_.frames)));
  try {
    run.Open();
    const int loopMode = run.Status().LoopMode();
    const double runMs = static_cast<double>(run.Status().Duration()) * 1000.;
    RunFrames turn(output, runMs, loopMode == 3 ? 2 : 1);
    RunEnd end(loopMode, [&turn] { turn.NextRun(); });
    // --frames: the poses of one forward turn, whatever the loop mode does at its end.
    std::optional<PoseFrames> poses;
    if (invocation_.frames)
      poses.emplace(output, *invocation_.frames, static_cast<double>(run.PlannedSeconds()) * 1000.);
    const auto error = [&]() -> const std::string& {
      return poses ? poses->Error() : turn.Error();
    };
    const auto written = [&] { return poses ? poses->FramesWritten() : turn.FramesWritten(); };
    ProgressBar progress(stderr, progress_, "recording");
    run.SetReportListener([&end](PlayerReports::Kind kind, int value) { end.Report(kind, value); });
    run.Renderer()->SetListener(
        [&](const model::Camera& camera, std::span<const std::uint8_t> rgba) {
          if (poses) {
            poses->Redraw(NUVApplicationHost::Now(), rgba);
            progress.Update(poses->Progress(), std::to_string(written()) + " frames");
            return;
          }
          if (end.Done()) return;
          turn.Redraw(NUVApplicationHost::Now(), camera, rgba);
          progress.Update(turn.Progress(), std::to_string(written()) + " frames");
        });

    run.Require("Play", [](NUVIMavletPlayerCusto& c) { return c.Play(); });
    // Time enough for every run and the ticks that notice their ends.
    const double turnMs =
        poses ? PoseFrames::TurnSeconds(*invocation_.frames) * 1000. : turn.TotalMs();
    const uint64_t limitMs =
        static_cast<uint64_t>(turnMs) + 100 * static_cast<uint64_t>(RunFrames::kTickMs);
    const bool ended = NUVApplicationHost::RunUntil(
        [&] {
          return (poses ? poses->Complete() : end.Done()) || !run.Renderer()->Error().empty() ||
                 !error().empty() || stopped();
        },
        limitMs);
    run.Renderer()->SetListener({});
    if (stopped()) throw HostError(128 + stopSignal, output.Stopped(SignalPipe::Name(stopSignal)));
    if (!run.Renderer()->Error().empty()) throw HostError::Failure(run.Renderer()->Error());
    if (!error().empty()) throw HostError::Failure(error());
    if (!ended)
      throw HostError::Failure("the turntable's run did not end within " +
                               std::to_string(limitMs / 1000) + " s");
    if (!(poses ? poses->Finish() : turn.Finish())) throw HostError::Failure(error());
    progress.Update(1., std::to_string(written()) + " frames");
    progress.Done();
    frames_ = written();
    recordedMs_ = poses ? poses->TotalMs() : turn.TotalMs();
    run.Quit();
  } catch (const HostError& error) {
    run.Abandon(error.what());
    throw;
  }
}

}  // namespace nuvhost

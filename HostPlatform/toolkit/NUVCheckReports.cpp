/*
 * Turns a failed check into a report, writes it to standard error if echo is on and passes it to
 * the sinks. Sinks, hook and echo flag share one process-wide record, and the hook is an ordinary
 * sink whose id is remembered for replacement.
 */
#include "HostPlatform/toolkit/NUVCheckReports.h"

#include <iostream>
#include <utility>
#include <vector>

namespace {

struct Sinks {
  std::vector<std::pair<int, NUVCheckReports::Sink>> sinks;
  // Raised before use, so ids start at 1 and 0 can stand for no hook.
  int lastId = 0;
  int hookId = 0;  // the host's sink, 0 for none
  bool echo = true;
};

Sinks& TheSinks() {
  // Never deleted, so checks and removals during static destruction at exit still find it.
  static Sinks* sinks = new Sinks;
  return *sinks;
}

}  // namespace

int NUVCheckReports::AddSink(Sink sink) {
  Sinks& all = TheSinks();
  all.sinks.emplace_back(++all.lastId, std::move(sink));
  return all.lastId;
}

void NUVCheckReports::RemoveSink(int id) {
  auto& sinks = TheSinks().sinks;
  for (auto it = sinks.begin(); it != sinks.end(); ++it) {
    if (it->first == id) {
      sinks.erase(it);
      return;
    }
  }
}

void NUVCheckReports::SetHook(Sink hook) {
  Sinks& all = TheSinks();
  if (all.hookId) RemoveSink(all.hookId);
  // The new hook joins at the end of the list, even if the old one stood first.
  all.hookId = hook ? AddSink(std::move(hook)) : 0;
}

void NUVCheckReports::SetEcho(bool echo) {
  TheSinks().echo = echo;
}

void NUVCheckReports::Report(const char* reporter, const char* expression, const char* source,
                             int line, const char* comment) {
  NUVCheckReport report;
  // std::string cannot be built from null, so null becomes empty text; a null comment stays
  // absent.
  report.reporter = reporter ? reporter : "";
  report.expression = expression ? expression : "";
  report.source = source ? source : "";
  report.line = line;
  if (comment) report.comment = comment;
  if (TheSinks().echo) std::cerr << Format(report) << "\n";
  // A sink may add or remove sinks: deliver to the list as it stood.
  const auto sinks = TheSinks().sinks;
  for (const auto& entry : sinks)
    if (entry.second) entry.second(report);
}

std::string NUVCheckReports::Format(const NUVCheckReport& report) {
  // Gives, for example, "a.cpp:12: CheckFailure__: bad size (note)".
  std::string line = report.source + ":" + std::to_string(report.line) + ": " + report.reporter +
                     ": " + report.expression;
  if (report.comment) line += " (" + *report.comment + ")";
  return line;
}

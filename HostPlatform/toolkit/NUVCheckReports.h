#pragma once

#include <functional>
#include <optional>
#include <string>

#include "NUVHostExport.h"

// One call of a platform check reporter.
struct NUV_HOST_API NUVCheckReport {
  std::string reporter;    // "Check_Pointer_Failed__", "Check_TRUE_Failed__", "CheckFailure__"
  std::string expression;  // the failed expression, or the message
  std::string source;
  int line = 0;
  std::optional<std::string> comment;  // none when the reporter was given null
};

// Where check reports go besides standard error: sinks that tests and the host add. Sinks are
// called in the order they were added; one added or removed during a report takes effect with
// the next report.
class NUV_HOST_API NUVCheckReports {
 public:
  using Sink = std::function<void(const NUVCheckReport&)>;

  static int AddSink(Sink sink);  // an id for RemoveSink
  static void RemoveSink(int id);

  // The host application's own sink, one at a time: replaces the one set before; an empty
  // hook removes it.
  static void SetHook(Sink hook);

  // Whether reports are also written to standard error (the default).
  static void SetEcho(bool echo);

  // Writes the report and hands it to every sink.
  static void Report(const char* reporter, const char* expression, const char* source, int line,
                     const char* comment);

  // The report as one line: reporter, expression, source, line and comment.
  static std::string Format(const NUVCheckReport& report);
};

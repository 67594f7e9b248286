#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "core/JsonWriter.h"

namespace nuvhost {

// The session log: JSON Lines, one object per thing that happened, each beginning with "t", the
// clock time in milliseconds. Until it is opened, and after it is closed, lines are dropped.
class SessionLog {
 public:
  using Clock = std::function<uint64_t()>;

  // Times come from the application's clock unless a test gives its own.
  explicit SessionLog(Clock clock = {});
  ~SessionLog();
  SessionLog(const SessionLog&) = delete;
  SessionLog& operator=(const SessionLog&) = delete;

  // '-' is standard output. Throws HostError when the file cannot be created.
  void Open(const std::string& path);
  // Throws a usage HostError when a log at `path` would be written over the file `input` names
  // (the script or the model the run reads, or a link to it), `named` in the message: opening
  // the log truncates it. With input "-", standard input is the file.
  static void RefuseOver(const std::string& path, const std::string& input,
                         const std::string& named);
  bool IsOpen() const { return out_ != nullptr; }
  // Flushes and closes; throws HostError naming the file when a write failed.
  void Close();

  // A line holding the present time, for the caller to complete and Write.
  JsonWriter Line() const;
  void Write(const JsonWriter& line);

  // One line with a single string member, such as {"t":0,"error":"..."}.
  void WriteText(const char* key, const std::string& text);

 private:
  Clock clock_;
  std::FILE* out_ = nullptr;
  bool ownsFile_ = false;
  std::string path_;
};

}  // namespace nuvhost

// Session scripts: each line of the input is split into words, and the input is run as a
// script on a session of the host with the real module, on the virtual clock, as
// `nuvhost script` runs one.
//
// Whatever the input, the words of a line that splits are read back from the line written
// again; a script either runs to its end or stops at its first bad line with a script error
// naming that line; every log line is one JSON object; and what the session made ends with it.
//
// Naming the module among the links makes building this harness build the module beside it,
// where the session loads it from (a loadable module is built first, never linked).
// fuzz-links: nuvhost_app NUVRbaTurntable
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/application/NUVApplicationHost.h"
#include "HostPlatform/catalog/NUVMsgCatalogHost.h"
#include "HostPlatform/testing/NUVTestPlatform.h"
#include "HostPlatform/testing/NUVTestSettings.h"
#include "HostPlatform/toolkit/NUVToolkitAccess.h"
#include "TempDir.h"
#include "core/HostError.h"
#include "core/JsonWriter.h"
#include "core/ModuleLoader.h"
#include "core/NumberWords.h"
#include "session/ScriptRunner.h"
#include "session/ScriptTokenizer.h"
#include "session/Session.h"
#include "session/SessionLog.h"

namespace {

using nuvhost::ScriptTokenizer;

// A script that advances the clock further runs too many ticks to be fuzzed quickly: a tick
// is 34 ms, so this is some three thousand ticks.
constexpr uint64_t kMaxAdvanceMs = 100000;
// Lines run per input; the rest of a longer input is only split.
constexpr size_t kMaxLines = 200;
// An error echoes a few words of its line, each at most 200 characters of at most 4 bytes, or
// escapes of 4 bytes, and "...".
constexpr size_t kMaxErrorBytes = 4096;

std::string workFolder;
std::string settingsFolder;
std::string logPath;
std::string modulesFolder;

void Require(bool holds, const char* what, const std::string& detail = {}) {
  if (holds) return;
  std::fprintf(stderr, "SessionScript: %s %s\n", what, detail.c_str());
  std::abort();
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The words written as a line that splits into them again.
std::string Written(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    line += line.empty() ? "\"" : " \"";
    for (const char c : word) {
      if (c == '"' || c == '\\') line += '\\';
      line += c;
    }
    line += '"';
  }
  return line;
}

void CheckSplit(std::string_view line) {
  const ScriptTokenizer::Result result = ScriptTokenizer::Split(line);
  if (!result.error.empty()) return;
  const ScriptTokenizer::Result again = ScriptTokenizer::Split(Written(result.words));
  Require(again.error.empty(), "words that do not split again once quoted:", again.error);
  Require(again.words == result.words, "words that split again differently:", std::string(line));
}

// A JSON value, as strict as the standard (no trailing commas, escapes checked), nesting at
// most a few levels as the log does.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  bool Object() {
    if (!Take('{')) return false;
    Blank();
    if (Take('}')) return true;
    do {
      Blank();
      if (!String()) return false;
      Blank();
      if (!Take(':') || !Value()) return false;
      Blank();
    } while (Take(','));
    return Take('}');
  }
  bool AtEnd() const { return at_ == text_.size(); }
  bool StartsWithTime() const { return text_.rfind("{\"t\":", 0) == 0; }

 private:
  bool Value() {
    Blank();
    if (++depth_ > 16) return false;
    bool ok = false;
    if (Peek('{')) {
      ok = Object();
    } else if (Peek('[')) {
      Take('[');
      Blank();
      ok = Take(']');
      if (!ok) {
        do {
          ok = Value();
          Blank();
        } while (ok && Take(','));
        ok = ok && Take(']');
      }
    } else if (Peek('"')) {
      ok = String();
    } else if (Word("true") || Word("false") || Word("null")) {
      ok = true;
    } else {
      ok = Number();
    }
    --depth_;
    return ok;
  }
  bool String() {
    if (!Take('"')) return false;
    while (at_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[at_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') continue;
      if (at_ >= text_.size()) return false;
      const char e = text_[at_++];
      if (e == 'u') {
        for (int i = 0; i < 4; ++i, ++at_)
          if (at_ >= text_.size() || !std::isxdigit(static_cast<unsigned char>(text_[at_])))
            return false;
      } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
        return false;
      }
    }
    return false;
  }
  bool Number() {
    Take('-');
    const size_t first = at_;
    if (!Digits() || (text_[first] == '0' && at_ - first > 1)) return false;
    if (Take('.') && !Digits()) return false;
    if (Take('e') || Take('E')) {
      if (!Take('+')) Take('-');
      if (!Digits()) return false;
    }
    return true;
  }
  bool Digits() {
    const size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > start;
  }
  bool Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  void Blank() {
    while (at_ < text_.size() && std::string_view(" \t").find(text_[at_]) != std::string_view::npos)
      ++at_;
  }
  bool Peek(char c) const { return at_ < text_.size() && text_[at_] == c; }
  bool Take(char c) {
    if (!Peek(c)) return false;
    ++at_;
    return true;
  }

  std::string_view text_;
  size_t at_ = 0;
  int depth_ = 0;
};

// Shortest forms only, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80   ? 1
                          : lead < 0xC2 ? 0
                          : lead < 0xE0 ? 2
                          : lead < 0xF0 ? 3
                          : lead < 0xF5 ? 4
                                        : 0;
    if (length == 0 || i + length > text.size()) return false;
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
        (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
      return false;
    i += length;
  }
  return true;
}

// Every line of the log is one JSON object holding the time first, in UTF-8.
std::vector<std::string> CheckLog() {
  std::ifstream in(logPath, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    JsonReader reader(line);
    Require(reader.StartsWithTime() && reader.Object() && reader.AtEnd(),
            "a log line that is not a JSON object with its time:", line);
    Require(IsUtf8(line), "a log line that is not UTF-8:", line);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Removed at exit.
  static nuvtestsupport::TempDir folder;
  Require(folder.Make("nuvfuzz-session"), "no work folder:", folder.Error());
  workFolder = folder.Path();
  settingsFolder = workFolder + "/settings";
  logPath = workFolder + "/log.jsonl";
  modulesFolder = nuvhost::ModuleLoader::ExecutableDirectory();
  Require(
      std::filesystem::is_regular_file(modulesFolder + "/" + nuvhost::ModuleLoader::kModuleFile),
      "the module is not beside the fuzzer in", modulesFolder);
  // The panel's texts do not depend on the environment of the run.
  NUVMsgCatalogHost::SetLanguage("en");
  // Check reports and refused styles are logged or written to standard error; the fuzzer
  // needs none of what goes to standard error.
  std::cerr.rdbuf(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> lines = Lines(text);

  uint64_t advanced = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    CheckSplit(lines[i]);
    if (i >= kMaxLines) continue;
    const ScriptTokenizer::Result words = ScriptTokenizer::Split(lines[i]);
    if (words.words.size() == 2 && (words.words[0] == "advance" || words.words[0] == "wait")) {
      const auto ms = nuvhost::NumberWords::ParseMilliseconds(words.words[1]);
      if (ms) advanced += std::min<uint64_t>(*ms, kMaxAdvanceMs + 1);
    }
  }
  if (advanced > kMaxAdvanceMs) return 0;

  // Each script starts as a new run of nuvhost would: no settings saved, none read.
  std::error_code ignored;
  std::filesystem::remove_all(settingsFolder, ignored);
  std::filesystem::create_directories(settingsFolder);
  nuvtest::ForgetRepositories();
  const int widgetsAtStart = NUVToolkitAccess::LiveWidgets();

  std::string error;
  int status = 0;
  {
    nuvhost::SessionLog log;
    log.Open(logPath);
    nuvhost::SessionOptions options;
    options.settingsDir = settingsFolder;
    options.modulesDir = modulesFolder;
    options.clock = NUVApplicationHost::Clock::Virtual;
    nuvhost::Session session(options, log);
    session.Open();
    nuvhost::ScriptRunner runner(session);
    std::string script;
    for (size_t i = 0; i < lines.size() && i < kMaxLines; ++i)
      script.append(lines[i]).push_back('\n');
    std::istringstream in(script);
    try {
      runner.Run(in);
    } catch (const nuvhost::HostError& e) {
      error = e.what();
      status = e.Status();
    }
    session.End();
    log.Close();
  }
  NUVApplicationHost::RunIdle();

  const std::vector<std::string> logged = CheckLog();
  if (!error.empty()) {
    Require(status == nuvhost::HostError::kUsage || status == nuvhost::HostError::kFailure,
            "an error with another status:", error);
    Require(error.rfind("line ", 0) == 0, "an error that does not name its line:", error);
    const int number = std::atoi(error.c_str() + 5);
    Require(number >= 1 && static_cast<size_t>(number) <= std::min(lines.size(), kMaxLines),
            "an error naming a line the script does not have:", error);
    Require(std::none_of(error.begin(), error.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }),
            "an error holding control characters:", error);
    // Words are echoed cut to 200 characters, a few words at most, and never cut inside a
    // character: however long the line, the error is a short one, and UTF-8 when the line is.
    Require(error.size() <= kMaxErrorBytes, "an error too long:", error.substr(0, 1000));
    Require(!IsUtf8(lines[number - 1]) || IsUtf8(error), "an error that is not UTF-8:", error);
    const std::string line = ",\"error\":" + nuvhost::JsonWriter::Quote(error) + "}";
    Require(std::any_of(logged.begin(), logged.end(),
                        [&](const std::string& l) {
                          return l.size() >= line.size() &&
                                 l.compare(l.size() - line.size(), line.size(), line) == 0;
                        }),
            "an error that was not logged:", error);
  }
  Require(NUVToolkitAccess::OpenWindows().empty(), "windows left open by the session");
  Require(NUVToolkitAccess::LiveWidgets() == widgetsAtStart, "widgets left alive by the session");
  return 0;
}

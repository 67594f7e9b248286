// nuvhost's command line on any words: the input is split at its NUL bytes into at most 64
// arguments. Whatever they are, the parser either refuses them with a usage error that prints
// as one line, free of control characters and of bounded length, or gives an invocation whose
// numbers are within what the runs can take: the image and sheet sizes, the frames and the
// threads in range, finite angles and a duration above 0.
// fuzz-links: nuvhost_core
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/CommandLine.h"
#include "core/ErrorWords.h"
#include "core/HostError.h"

namespace {

using nuvhost::CommandLine;
using nuvhost::ErrorWords;
using nuvhost::HostError;
using nuvhost::Invocation;

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "CommandLine: %s\n", what);
  std::abort();
}

bool Finite(const std::optional<float>& value) {
  return !value || std::isfinite(*value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] != 0) {
      args.back() += static_cast<char>(data[i]);
    } else if (args.size() < 64) {
      args.emplace_back();
    }
  }
  Invocation invocation;
  try {
    invocation = CommandLine::Parse(args);
  } catch (const HostError& error) {
    // As nuvhost prints it.
    const std::string message = ErrorWords::Printable(error.what());
    Require(error.Status() == HostError::kUsage, "a usage error of another status");
    Require(!message.empty() && message.size() <= 2000, "an empty or overlong message");
    for (const char c : message)
      Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f,
              "a control character in the message");
    return 0;
  }
  Require(invocation.width >= 1 && invocation.width <= 16384 && invocation.height >= 1 &&
              invocation.height <= 16384,
          "an image size out of range");
  Require(!invocation.frames || (*invocation.frames >= 1 && *invocation.frames <= 1764),
          "frames out of range");
  if (invocation.sheet) {
    const auto& sheet = *invocation.sheet;
    Require(sheet.columns >= 1 && sheet.rows >= 1, "an empty sheet");
    Require(invocation.frames && *invocation.frames == sheet.columns * sheet.rows,
            "a sheet whose tiles are not the frames");
    const long long pixels =
        static_cast<long long>(sheet.columns) * invocation.width * sheet.rows * invocation.height;
    Require(pixels <= 1LL << 28, "a sheet beyond its pixels");
  }
  Require(!invocation.encodeThreads ||
              (*invocation.encodeThreads >= 1 && *invocation.encodeThreads <= 64),
          "encode threads out of range");
  Require(!invocation.renderThreads ||
              (*invocation.renderThreads >= 1 && *invocation.renderThreads <= 64),
          "render threads out of range");
  Require(!invocation.run.duration ||
              (std::isfinite(*invocation.run.duration) && *invocation.run.duration > 0),
          "a duration not above 0");
  Require(Finite(invocation.run.angle) && Finite(invocation.elevation) &&
              Finite(invocation.azimuth) && Finite(invocation.fov) &&
              std::isfinite(invocation.zoom),
          "a number not finite");
  Require(std::isfinite(invocation.importSeconds) && invocation.importSeconds > 0,
          "an import timeout not above 0");
  Require(!invocation.importMemoryMb || *invocation.importMemoryMb >= 1, "no import memory");
  return 0;
}

/*
 * Turns the parsed command line into the look frames are drawn in, and the same choices back into
 * flags for a record run. Both directions start from one of two presets, studio or technical, and
 * lay over it just the parts that were given, so Of and Arguments have to treat the look options
 * alike. The check of the environment file stands apart: it changes nothing and throws on a file
 * that cannot serve.
 */
#include "player/RunLook.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/ErrorWords.h"
#include "core/HostError.h"

namespace nuvhost {

// An explicit --look wins over the command; without one, record gets the studio look and any other
// command the technical one.
bool RunLook::Studio(const Invocation& invocation) {
  const std::optional<Invocation::LookOptions::Name>& look = invocation.looks.look;
  return look ? *look == Invocation::LookOptions::Name::Studio
              : invocation.command == Invocation::Command::Record;
}

render::Renderer::Look RunLook::Of(const Invocation& invocation) {
  return Of(invocation, Studio(invocation));
}

// The preset is written out even when it is the default, so the result does not hang on the
// command that reads it. Parts not given are left out and come from that preset again: studio
// false with an exposure of 1.5 gives "--look technical --exposure 1.5". An option added to Of
// needs its flag here too, or the two looks drift apart.
std::vector<std::string> RunLook::Arguments(const Invocation& invocation, bool studio) {
  using Options = Invocation::LookOptions;
  const Options& given = invocation.looks;
  const auto number = [](double value) {
    char text[32];
    // Nine significant digits are enough for a float to read back as the same value: 0.1f is
    // written 0.100000001.
    std::snprintf(text, sizeof text, "%.9g", value);
    return std::string(text);
  };
  std::vector<std::string> args = {"--look", studio ? "studio" : "technical"};
  if (given.toneMapping)
    args.insert(args.end(),
                {"--tone-mapping", *given.toneMapping == Options::ToneMapping::Neutral ? "neutral"
                                   : *given.toneMapping == Options::ToneMapping::Aces  ? "aces"
                                                                                       : "none"});
  if (given.exposure) args.insert(args.end(), {"--exposure", number(*given.exposure)});
  if (given.shadow) args.insert(args.end(), {"--shadow", *given.shadow ? "soft" : "off"});
  if (given.environment) args.insert(args.end(), {"--environment", *given.environment});
  if (given.environmentRotation)
    args.insert(args.end(), {"--environment-rotation", number(*given.environmentRotation)});
  if (given.light)
    args.insert(args.end(), {"--light", *given.light == Options::Light::Environment ? "environment"
                                                                                    : "headlight"});
  return args;
}

// The order matters: preset first, then the look flags, then the view's own settings, whose last
// rule needs to know whether a shadow was asked for.
render::Renderer::Look RunLook::Of(const Invocation& invocation, bool studio) {
  using Renderer = render::Renderer;
  using Look = Renderer::Look;
  using Options = Invocation::LookOptions;
  const Options& given = invocation.looks;
  Look look = studio ? Look::Studio() : Look::Technical();
  if (given.toneMapping) {
    look.toneMapping =
        *given.toneMapping == Options::ToneMapping::Neutral ? Renderer::ToneMapping::Neutral
        : *given.toneMapping == Options::ToneMapping::Aces  ? Renderer::ToneMapping::Aces
                                                            : Renderer::ToneMapping::None;
  }
  if (given.exposure) look.exposure = *given.exposure;
  // The outer test asks whether the flag was given, the inner one what it says: "--shadow off"
  // holds false and still overrides a preset's shadow.
  if (given.shadow) look.shadow = *given.shadow ? Renderer::Shadow::Soft : Renderer::Shadow::Off;
  if (given.environment) look.environment = *given.environment;
  if (given.environmentRotation) look.environmentRotation = *given.environmentRotation;
  if (given.light)
    look.lighting = *given.light == Options::Light::Environment ? Renderer::Lighting::Environment
                                                                : Renderer::Lighting::Headlight;
  // These two can only take away: a preset that leaves out the grid or the axes is not given them
  // here.
  if (!invocation.showGrid) look.grid = false;
  if (!invocation.showAxes) look.axes = false;
  if (invocation.background) {
    for (int i = 0; i < 3; ++i) look.background[i] = invocation.background->rgb[i];
    look.background[3] = invocation.background->transparent ? 0.f : 1.f;
    // A GIF's pixels are either clear or opaque: a soft shadow over a clear background would
    // come out as a black patch where it is darkest. Asked for, it is drawn all the same.
    if (invocation.background->transparent && !given.shadow &&
        invocation.command == Invocation::Command::Record &&
        invocation.format == RecordFormat::Kind::Gif)
      look.shadow = Renderer::Shadow::Off;
  }
  return look;
}

void RunLook::CheckEnvironment(const Invocation& invocation) {
  if (!invocation.looks.environment) return;
  const std::string& path = *invocation.looks.environment;
  const std::string named = "--environment " + ErrorWords::Printable(ErrorWords::Quoted(path));
  // Only a regular file, opened without blocking: a FIFO would hold the run before its first
  // frame, a device such as /dev/zero would be read without end.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    throw HostError::Failure(named + ": cannot read it (" + std::strerror(errno) + ")");
  if (S_ISDIR(info.st_mode)) throw HostError::Failure(named + ": is a folder, not an HDR image");
  if (!S_ISREG(info.st_mode)) throw HostError::Failure(named + ": is not a regular file");
  // With O_NONBLOCK, opening a FIFO that has taken the file's place since the stat returns at once
  // instead of waiting for a writer; O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw HostError::Failure(named + ": cannot read it (" + std::strerror(errno) + ")");
  char head[16] = {};
  ssize_t got = 0;
  // The path may name something else by now, so the type is asked again, of the descriptor that
  // will be read.
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (regular) {
    do {
      got = ::read(fd, head, sizeof head);
    } while (got < 0 && errno == EINTR);
  }
  ::close(fd);
  // Thrown only after the close, so that the descriptor does not leak.
  if (!regular) throw HostError::Failure(named + ": is not a regular file");
  // A Radiance picture begins with its magic line, "#?RADIANCE" or "#?RGBE".
  const std::string first(head, got > 0 ? static_cast<std::size_t>(got) : 0);
  // The 16 bytes read are enough for the longer mark, which has 10. An empty file leaves the
  // string empty and is refused here as well.
  if (first.rfind("#?RADIANCE", 0) != 0 && first.rfind("#?RGBE", 0) != 0)
    throw HostError::Failure(named + ": not a Radiance HDR image (no #?RADIANCE line first)");
}

}  // namespace nuvhost

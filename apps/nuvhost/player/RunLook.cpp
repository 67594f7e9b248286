#include "player/RunLook.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/ErrorWords.h"
#include "core/HostError.h"

namespace nuvhost {

render::Renderer::Look RunLook::Of(const Invocation& invocation) {
  using Renderer = render::Renderer;
  using Look = Renderer::Look;
  using Options = Invocation::LookOptions;
  const Options& given = invocation.looks;
  const bool studio = given.look ? *given.look == Options::Name::Studio
                                 : invocation.command == Invocation::Command::Record;
  Look look = studio ? Look::Studio() : Look::Technical();
  if (given.toneMapping) {
    look.toneMapping =
        *given.toneMapping == Options::ToneMapping::Neutral ? Renderer::ToneMapping::Neutral
        : *given.toneMapping == Options::ToneMapping::Aces  ? Renderer::ToneMapping::Aces
                                                            : Renderer::ToneMapping::None;
  }
  if (given.exposure) look.exposure = *given.exposure;
  if (given.shadow) look.shadow = *given.shadow ? Renderer::Shadow::Soft : Renderer::Shadow::Off;
  if (given.environment) look.environment = *given.environment;
  if (given.environmentRotation) look.environmentRotation = *given.environmentRotation;
  if (given.light)
    look.lighting = *given.light == Options::Light::Environment ? Renderer::Lighting::Environment
                                                                : Renderer::Lighting::Headlight;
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
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw HostError::Failure(named + ": cannot read it (" + std::strerror(errno) + ")");
  char head[16] = {};
  ssize_t got = 0;
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (regular) {
    do {
      got = ::read(fd, head, sizeof head);
    } while (got < 0 && errno == EINTR);
  }
  ::close(fd);
  if (!regular) throw HostError::Failure(named + ": is not a regular file");
  // A Radiance picture begins with its magic line, "#?RADIANCE" or "#?RGBE".
  const std::string first(head, got > 0 ? static_cast<std::size_t>(got) : 0);
  if (first.rfind("#?RADIANCE", 0) != 0 && first.rfind("#?RGBE", 0) != 0)
    throw HostError::Failure(named + ": not a Radiance HDR image (no #?RADIANCE line first)");
}

}  // namespace nuvhost

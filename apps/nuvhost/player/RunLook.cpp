#include "player/RunLook.h"

#include <cerrno>
#include <cstring>
#include <fstream>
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
  std::ifstream file(path, std::ios::binary);
  if (!file) throw HostError::Failure(named + ": cannot read it (" + std::strerror(errno) + ")");
  // A Radiance picture begins with its magic line, "#?RADIANCE" or "#?RGBE".
  std::string first;
  std::getline(file, first);
  if (first.rfind("#?RADIANCE", 0) != 0 && first.rfind("#?RGBE", 0) != 0)
    throw HostError::Failure(named + ": not a Radiance HDR image (no #?RADIANCE line first)");
}

}  // namespace nuvhost

#pragma once

#include "core/CommandLine.h"
#include "render/Renderer.h"

namespace nuvhost {

// The look a run of play or record draws its frames in, from the command line: the look asked
// for (--look; by default the studio look for record, what people share, and the technical one
// for play, the view of a design application), each part of it another flag names overriding
// it.
class RunLook {
 public:
  static render::Renderer::Look Of(const Invocation& invocation);
  // Before any frame: throws a HostError naming the file of --environment when it cannot be
  // read or is not a Radiance HDR image (its first line says so).
  static void CheckEnvironment(const Invocation& invocation);
};

}  // namespace nuvhost

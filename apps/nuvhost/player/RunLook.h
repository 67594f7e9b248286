#pragma once

#include <string>
#include <vector>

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
  // The same, the studio look or the technical one whatever --look says.
  static render::Renderer::Look Of(const Invocation& invocation, bool studio);
  // Whether Of gives the studio look.
  static bool Studio(const Invocation& invocation);
  // The flags that give record the look Of(invocation, studio) gives (the view's own, --no-grid
  // and --background, not among them).
  static std::vector<std::string> Arguments(const Invocation& invocation, bool studio);
  // Before any frame: throws a HostError naming the file of --environment when it cannot be
  // read or is not a Radiance HDR image (its first line says so).
  static void CheckEnvironment(const Invocation& invocation);
};

}  // namespace nuvhost

// A Radiance HDR file as the environment light, on any bytes: whatever the file, it is refused in
// one line naming it or read. Each image read is also made into the light's maps, which takes
// time: this harness runs far fewer inputs a second than the others.
// fuzz-links: nuvhost_render
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "render/EnvironmentMap.h"

namespace {

using nuvhost::render::EnvironmentMap;

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "EnvironmentFile: %s\n", what);
  std::abort();
}

const std::string& Path() {
  static const std::string path = nuvfuzz::ScratchFolder("environment-file-fuzz") + "/input.hdr";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  nuvfuzz::WriteFile(Path(), data, size);
  std::string error;
  if (!EnvironmentMap::FromFile(Path(), error)) {
    Require(error.rfind(Path() + ": ", 0) == 0, "an error that does not name the file");
    Require(error.find('\n') == std::string::npos, "an error of more than one line");
  }
  return 0;
}

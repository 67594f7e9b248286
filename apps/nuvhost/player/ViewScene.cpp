#include "player/ViewScene.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <glm/vec3.hpp>

#include "NUV3DViewpoint.h"
#include "core/ErrorWords.h"
#include "core/HostError.h"
#include "model/BuiltinScene.h"
#include "model/ModelImport.h"

namespace nuvhost {

model::Scene ViewScene::Load(const std::string& path, const model::ImportLimits& limits) {
  if (path.empty()) return model::MakeBuiltinScene();
  model::Scene scene;
  std::string error, warning;
  model::ImportLimits watched = limits;
  // A line that says how far a slow import has come, on a terminal only, redrawn in place and
  // wiped at the end; a quick one shows nothing.
  bool shown = false;
  if (!watched.onProgress && ::isatty(STDERR_FILENO)) {
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    watched.onProgress = [&, start, last](const model::ImportProgress& progress) mutable {
      const auto now = std::chrono::steady_clock::now();
      if (now - start < std::chrono::milliseconds(500) ||
          (shown && now - last < std::chrono::milliseconds(100)))
        return;
      last = now;
      shown = true;
      std::fprintf(stderr, "\r\x1b[Knuvhost: %s",
                   ErrorWords::Printable(progress.Line(path)).c_str());
      std::fflush(stderr);
    };
  }
  const bool loaded = model::ModelImport::Load(path, watched, scene, error, &warning);
  if (shown) std::fputs("\r\x1b[K", stderr);
  if (!loaded) throw HostError::Failure(error);
  if (!warning.empty())
    std::fprintf(stderr, "nuvhost: warning: %s\n", ErrorWords::Printable(warning).c_str());
  return scene;
}

CameraPose ViewScene::StartCamera(const model::Scene& scene, int width, int height,
                                  const ViewFraming& framing) {
  const model::Camera camera =
      scene.StartCamera(static_cast<float>(width) / static_cast<float>(height), framing.elevation,
                        framing.zoom, framing.fieldOfView, framing.azimuth);
  CameraPose pose = CameraPose::Of(camera);
  // The turntable turns about the world axis nearest to the camera's up direction. Square to a
  // sight raised more than 45 degrees, that is a level axis, and the model would tumble; the
  // scene's up axis itself keeps the turn about it at every elevation (the view's roll is the
  // same: the renderer squares the up direction to the sight).
  const glm::vec3 up = scene.Up();
  for (int i = 0; i < 3; ++i) pose.up[i] = up[i];
  return pose;
}

model::Camera ViewScene::CameraOf(const NUV3DViewpoint& viewpoint) {
  const NUVMathPointf origin = viewpoint.GetOrigin();
  const NUVMathDirectionf sight = viewpoint.GetSightDirection();
  const NUVMathDirectionf up = viewpoint.GetUpDirection();
  model::Camera camera;
  camera.origin[0] = origin.x;
  camera.origin[1] = origin.y;
  camera.origin[2] = origin.z;
  camera.sight[0] = sight.x;
  camera.sight[1] = sight.y;
  camera.sight[2] = sight.z;
  camera.up[0] = up.x;
  camera.up[1] = up.y;
  camera.up[2] = up.z;
  camera.focus = viewpoint.GetFocusDistance();
  return camera;
}

}  // namespace nuvhost

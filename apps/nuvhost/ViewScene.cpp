/*
 * Loads what the viewer shows and converts cameras between the three forms in use: the renderer's,
 * the pose and the component's viewpoint. Load gives the scene, StartCamera frames it as a pose,
 * and CameraOf turns a viewpoint back into a camera to draw.
 */
#include "ViewScene.h"

#include <cstdio>

#include "HostError.h"
#include "NUV3DViewpoint.h"
#include "render/BuiltinScene.h"
#include "render/ModelImport.h"

namespace nuvhost {

render::Scene ViewScene::Load(const std::string& path, const render::ImportLimits& limits) {
  if (path.empty()) return render::MakeBuiltinScene();
  render::Scene scene;
  std::string error, warning;
  if (!render::ModelImport::Load(path, limits, scene, error, &warning))
    throw HostError::Failure(error);
  // A warning does not stop the load; it goes to standard error, apart from whatever is written to
  // standard output.
  if (!warning.empty()) std::fprintf(stderr, "nuvhost: warning: %s\n", warning.c_str());
  return scene;
}

CameraPose ViewScene::StartCamera(const render::Scene& scene, int width, int height) {
  // Both sides are cast before dividing: 640x480 gives 1.333, where whole numbers would give 1.
  const render::Camera camera =
      scene.StartCamera(static_cast<float>(width) / static_cast<float>(height));
  CameraPose pose;
  for (int i = 0; i < 3; ++i) {
    pose.origin[i] = camera.origin[i];
    pose.sight[i] = camera.sight[i];
    pose.up[i] = camera.up[i];
  }
  pose.focus = camera.focus;
  return pose;
}

render::Camera ViewScene::CameraOf(const NUV3DViewpoint& viewpoint) {
  const NUVMathPointf origin = viewpoint.GetOrigin();
  const NUVMathDirectionf sight = viewpoint.GetSightDirection();
  const NUVMathDirectionf up = viewpoint.GetUpDirection();
  render::Camera camera;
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

#pragma once

#include <string>

#include "CameraPose.h"
#include "render/Camera.h"
#include "render/ModelImport.h"
#include "render/Scene.h"

class NUV3DViewpoint;

namespace nuvhost {

// What the viewer of `play` and `record` shows: the built-in scene or a model file, and the
// start camera framed on it.
class ViewScene {
 public:
  // The built-in scene for an empty path, else the model read from `path`, imported within
  // `limits`. Throws a HostError (failure) with the reader's one-line message naming the file
  // when it cannot be read, holds nothing to show, or the import fails or runs past a limit.
  static render::Scene Load(const std::string& path, const render::ImportLimits& limits = {});

  // The scene's three-quarter view from above, the whole of its bounding sphere in a
  // width x height image.
  static CameraPose StartCamera(const render::Scene& scene, int width, int height);

  // The camera the renderer draws for `viewpoint`.
  static render::Camera CameraOf(const NUV3DViewpoint& viewpoint);
};

}  // namespace nuvhost

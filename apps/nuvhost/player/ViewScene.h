#pragma once

#include <string>

#include "core/CameraPose.h"
#include "model/Camera.h"
#include "model/ModelImport.h"
#include "model/Scene.h"

class NUV3DViewpoint;

namespace nuvhost {

// How the start camera frames the scene: the defaults give the three-quarter view from above.
struct ViewFraming {
  float elevation = model::Scene::kElevationDegrees;  // degrees above the ground plane
  float zoom = 1.0f;  // 1: the bounding sphere fills the image's narrower side; 2: twice as close
  float fieldOfView = model::Scene::kFieldOfViewDegrees;  // vertical, degrees
  // Degrees about the up axis: 0 faces the model's front, 90 its right side (Scene::Right()).
  float azimuth = model::Scene::kAzimuthDegrees;
};

// What the viewer of `play` and `record` shows: the built-in scene or a model file, and the
// start camera framed on it.
class ViewScene {
 public:
  // The built-in scene for an empty path, else the model read from `path`, imported within
  // `limits`. Throws a HostError (failure) with the reader's one-line message naming the file
  // when it cannot be read, holds nothing to show, or the import fails or runs past a limit.
  static model::Scene Load(const std::string& path, const model::ImportLimits& limits = {});

  // The scene's view from the framing's elevation and azimuth, its bounding sphere filling the
  // narrower side of a width x height image but for a margin (at zoom 1), seen through the field
  // of view of the framing.
  static CameraPose StartCamera(const model::Scene& scene, int width, int height,
                                const ViewFraming& framing = {});

  // The camera the renderer draws for `viewpoint`.
  static model::Camera CameraOf(const NUV3DViewpoint& viewpoint);
};

}  // namespace nuvhost

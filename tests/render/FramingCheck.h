#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "render/Scene.h"

// Checks that a start camera looks straight at the scene's bounding-sphere centre, from above,
// with the whole sphere inside the view at that aspect, and an up direction nearest to the
// scene's up axis (the axis the turntable will then turn about).
inline void ExpectFramed(const nuvhost::render::Scene& scene, const nuvhost::render::Camera& camera,
                         float aspect) {
  const glm::vec3 origin(camera.origin[0], camera.origin[1], camera.origin[2]);
  const glm::vec3 sight(camera.sight[0], camera.sight[1], camera.sight[2]);
  const glm::vec3 up(camera.up[0], camera.up[1], camera.up[2]);
  const glm::vec3 centre = scene.Centre();
  const float radius = scene.Radius();
  EXPECT_NEAR(glm::length(sight), 1.0f, 1e-5f);
  EXPECT_NEAR(glm::length(up), 1.0f, 1e-5f);
  EXPECT_NEAR(glm::dot(sight, up), 0.0f, 1e-5f);
  const glm::vec3 target = origin + sight * camera.focus;
  EXPECT_NEAR(glm::distance(target, centre), 0.0f, 1e-4f * (1.0f + radius));

  const float distance = glm::distance(origin, centre);
  const float halfVertical = glm::radians(nuvhost::render::Scene::kFieldOfViewDegrees) * 0.5f;
  const float halfHorizontal = std::atan(std::tan(halfVertical) * aspect);
  EXPECT_LT(radius / distance, std::sin(std::min(halfVertical, halfHorizontal)))
      << "the bounding sphere sticks out of the view";
  EXPECT_GT(distance - radius, 0.0f) << "the camera is inside the bounding sphere";

  const glm::vec3 worldUp = scene.Up();
  EXPECT_GT(glm::dot(origin - centre, worldUp), 0.0f) << "the camera is not above the centre";
  int nearest = 0;
  for (int axis = 1; axis < 3; ++axis) {
    if (std::fabs(up[axis]) > std::fabs(up[nearest])) nearest = axis;
  }
  EXPECT_EQ(nearest, scene.UpAxis());
  EXPECT_GT(up[scene.UpAxis()] * scene.GetUp().Sign(), 0.0f);
}

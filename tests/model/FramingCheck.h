#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "model/Scene.h"

// Checks that a start camera looks straight at the scene's bounding-sphere centre, from above,
// with the whole sphere inside the view at that aspect, filling its narrower side but for the
// margin, and an up direction nearest to the scene's up axis.
inline void ExpectFramed(const nuvhost::model::Scene& scene, const nuvhost::model::Camera& camera,
                         float aspect) {
  // In double, so that a model of any size a float holds can be checked.
  const glm::dvec3 origin(camera.origin[0], camera.origin[1], camera.origin[2]);
  const glm::dvec3 sight(camera.sight[0], camera.sight[1], camera.sight[2]);
  const glm::vec3 up(camera.up[0], camera.up[1], camera.up[2]);
  const glm::dvec3 centre(scene.Centre());
  const double radius = scene.Radius();
  EXPECT_NEAR(glm::length(sight), 1.0, 1e-5);
  EXPECT_NEAR(glm::length(up), 1.0f, 1e-5f);
  EXPECT_NEAR(glm::dot(glm::vec3(sight), up), 0.0f, 1e-5f);
  const glm::dvec3 target = origin + sight * static_cast<double>(camera.focus);
  EXPECT_NEAR(glm::distance(target, centre), 0.0, 1e-4 * (std::min(1.0, radius) + radius));

  const double distance = glm::distance(origin, centre);
  const double halfVertical = glm::radians(nuvhost::model::Scene::kFieldOfViewDegrees) * 0.5;
  const double halfHorizontal = std::atan(std::tan(halfVertical) * aspect);
  const double half = std::min(halfVertical, halfHorizontal);
  EXPECT_LT(radius / distance, std::sin(half)) << "the bounding sphere sticks out of the view";
  // The sphere's outline on the image plane spans the set share of the narrower side.
  EXPECT_NEAR(std::tan(std::asin(radius / distance)) / std::tan(half), nuvhost::model::Scene::kFill,
              1e-4);
  EXPECT_GT(distance - radius, 0.0) << "the camera is inside the bounding sphere";

  const glm::dvec3 worldUp(scene.Up());
  EXPECT_GT(glm::dot(origin - centre, worldUp), 0.0) << "the camera is not above the centre";
  int nearest = 0;
  for (int axis = 1; axis < 3; ++axis) {
    if (std::fabs(up[axis]) > std::fabs(up[nearest])) nearest = axis;
  }
  EXPECT_EQ(nearest, scene.UpAxis());
  EXPECT_GT(up[scene.UpAxis()] * scene.GetUp().Sign(), 0.0f);
}

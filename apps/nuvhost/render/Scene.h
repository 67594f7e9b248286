#pragma once

#include <cstddef>
#include <glm/vec3.hpp>
#include <vector>

#include "render/Camera.h"

namespace nuvhost::render {

// One corner of a triangle, laid out for the GL vertex arrays.
struct Vertex {
  float position[3];
  float normal[3];
  float colour[3];
};

// A triangle soup with colours, the world axis that is up for it, and its bounds.
class Scene {
 public:
  // Vertical field of view of every view of a scene, in degrees.
  static constexpr float kFieldOfViewDegrees = 40.0f;

  // A triangle with its own flat normal (counter-clockwise seen from the front).
  bool AddTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                   const glm::vec3& colour);
  // A triangle with normals and colours per corner, as read from a file. A corner's normal that
  // is not finite or is zero is replaced by the triangle's own. A triangle with a corner that is
  // not finite, or with no area, adds nothing and gives false: it would only spoil the bounds.
  bool AddTriangle(const Vertex& a, const Vertex& b, const Vertex& c);

  const std::vector<Vertex>& Vertices() const { return vertices_; }
  std::size_t TriangleCount() const { return vertices_.size() / 3; }
  bool Empty() const { return TriangleCount() == 0; }

  // Index of the world axis that points up: 1 (Y) or 2 (Z).
  int UpAxis() const { return upAxis_; }
  void SetUpAxis(int axis);
  glm::vec3 Up() const;

  // Axis-aligned bounds and the bounding sphere around the bounds' centre.
  glm::vec3 Min() const;
  glm::vec3 Max() const;
  glm::vec3 Centre() const;
  float Radius() const;
  // The lowest coordinate along the up axis: where the ground lies.
  float Ground() const;

  // A three-quarter view from above and in front, looking at the bounding sphere's centre from
  // far enough that the whole sphere is in view at this width/height ratio.
  Camera StartCamera(float aspect) const;

 private:
  void UpdateBounds() const;

  std::vector<Vertex> vertices_;
  int upAxis_ = 2;
  mutable bool boundsValid_ = false;
  mutable glm::vec3 min_{0.0f};
  mutable glm::vec3 max_{0.0f};
  mutable float radius_ = 1.0f;
};

}  // namespace nuvhost::render

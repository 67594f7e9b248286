#pragma once

#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "model/Camera.h"
#include "model/Material.h"
#include "model/UpDirection.h"

namespace nuvhost::model {

// One corner of a triangle, laid out for the GL vertex arrays.
struct Vertex {
  float position[3];
  float normal[3];
  float colour[3];
  // Where the corner lies on its texture (0 to 1 from the image's bottom left, repeating
  // beyond), and which of the scene's textures it takes as its base colour; -1 for none. The
  // material's other textures take the same coordinates, each moved by its slot's transform.
  float uv[2] = {0.0f, 0.0f};
  std::int32_t texture = -1;
  // Which of the scene's materials the triangle is drawn in (that of its first corner); -1 for
  // the default one (Material's defaults).
  std::int32_t material = -1;
  // The corner's opacity, multiplying its material's where that is blended or masked.
  float alpha = 1.0f;
  // The tangent of its normal maps' frame where the file gives one: x, y, z as normalised shorts
  // (towards +u), and in w the side of the bitangent (+v), +1 or -1 as a short; all 0 for none
  // (the renderer then takes the frame from the texture coordinates on screen).
  std::int16_t tangent[4] = {0, 0, 0, 0};
  bool HasTangent() const { return tangent[3] != 0; }
};

// An image of a model's material (base colour, or another of its maps): RGBA, rows bottom first (as
// the GL takes them), each side 1 to kMaxSide pixels.
struct Texture {
  static constexpr int kMaxSide = 8192;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// Triangles with colours (each distinct corner once, three indices a triangle), points and
// segments, the world axis that is up for them, and their bounds.
class Scene {
 public:
  // Vertical field of view of every view of a scene, in degrees.
  static constexpr float kFieldOfViewDegrees = 40.0f;
  // The farthest a position may lie from the origin on any axis: beyond it a view's distances
  // would leave the float range, so such a position is left out like one that is not finite.
  static constexpr float kFarthest = 1e30f;

  // A triangle with its own flat normal (counter-clockwise seen from the front).
  bool AddTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                   const glm::vec3& colour);
  // A triangle with normals and colours per corner, as read from a file. A corner's normal that
  // is not finite or is zero is replaced by the triangle's own; a texture the scene does not
  // have, or texture coordinates that are not finite, by none. A triangle with a corner that is
  // not finite or lies beyond kFarthest, or with no area (judged against its size, so at every
  // scale alike), adds nothing and gives false: it would only spoil the bounds.
  bool AddTriangle(const Vertex& a, const Vertex& b, const Vertex& c);
  // Three corners a triangle, each triangle as AddTriangle takes it, the vector's memory taken
  // over when the scene is empty; gives the number of triangles added.
  std::size_t AddTriangles(std::vector<Vertex>&& corners);
  // Triangles that share corners: three indices into `vertices` a triangle, each as AddTriangle
  // takes it (its area judged against the size of the whole mesh), and a triangle with an index
  // outside `vertices` is left out. A corner's normal
  // that is not finite or is zero takes that of the first triangle kept that uses it; a
  // triangle whose corners take different textures is drawn without (on copies of its
  // corners, so that the triangles sharing them keep theirs). The vectors' memory is taken over
  // when the scene has no triangles yet; gives the number of triangles added.
  std::size_t AddMesh(std::vector<Vertex>&& vertices, std::vector<std::uint32_t>&& indices);

  // The points of a point cloud and the segments of a line set, drawn unlit in their colours
  // (their normals are not used). A point or an end that is not finite or lies beyond
  // kFarthest, or a segment of no length, adds nothing and gives false.
  bool AddPoint(const Vertex& point);
  bool AddLine(const Vertex& a, const Vertex& b);

  // Adds a texture that triangles added from now on can take; gives its index, or -1 for an
  // image of the wrong size (it is not added).
  int AddTexture(Texture texture);
  const std::vector<Texture>& Textures() const { return textures_; }
  // Adds a material (mended against the textures the scene has: add those first) that
  // triangles added from now on can take; gives its index, or -1 once there are kMaxMaterials.
  static constexpr std::size_t kMaxMaterials = 65536;
  int AddMaterial(Material material);
  const std::vector<Material>& Materials() const { return materials_; }

  // The triangles' corners, and three indices into them a triangle.
  const std::vector<Vertex>& Vertices() const { return vertices_; }
  const std::vector<std::uint32_t>& Indices() const { return indices_; }
  // Corner i of the triangles (corner 3 t + k is the k-th of triangle t).
  const Vertex& Corner(std::size_t i) const { return vertices_[indices_[i]]; }
  std::size_t TriangleCount() const { return indices_.size() / 3; }
  const std::vector<Vertex>& Points() const { return points_; }
  // Two ends a segment.
  const std::vector<Vertex>& Lines() const { return lines_; }
  std::size_t LineCount() const { return lines_.size() / 2; }
  // Nothing to draw: no triangle, no point, no segment.
  bool Empty() const { return indices_.empty() && points_.empty() && lines_.empty(); }

  // Frees the triangles, points, segments, textures and materials (once the GL holds them), keeping
  // the up axis and the bounds, which are all a view of the scene needs from then on. The scene is
  // then Empty, with the bounds it had.
  void ReleaseGeometry();

  // The world axis that points up, and its index (0, 1, 2 for X, Y, Z).
  UpDirection GetUp() const { return up_; }
  int UpAxis() const { return up_.Axis(); }
  void SetUp(UpDirection up);
  // The axis's plus sense.
  void SetUpAxis(int axis) { SetUp(UpDirection(axis, false)); }
  glm::vec3 Up() const;
  // With Up, the frame of the start view: Right() points to the right and Front() towards the
  // viewer of a model seen from the front (a Z-up model's front faces -Y, a Y-up model's +Z).
  glm::vec3 Right() const;
  glm::vec3 Front() const;

  // Axis-aligned bounds and the bounding sphere around the bounds' centre, of all that is
  // drawn: triangles, points and segments.
  glm::vec3 Min() const;
  glm::vec3 Max() const;
  glm::vec3 Centre() const;
  float Radius() const;
  // The coordinate, along the up axis, of the model's lowest point (seen with up upwards):
  // where the ground lies. For a minus up axis it is the model's highest coordinate.
  float Ground() const;

  // A view of the bounding sphere's centre from `elevation` degrees above the ground and
  // `azimuth` degrees about the up axis from the front towards the right (Right(): 0 looks at
  // the front, 90 at the right side), from where the sphere spans kFill of the image's narrower
  // side at this width/height ratio and vertical field of view; `zoom` times closer than that.
  // The defaults give a three-quarter view from above.
  static constexpr float kElevationDegrees = 28.0f;
  static constexpr float kAzimuthDegrees = 35.0f;
  static constexpr float kFill = 0.9f;
  Camera StartCamera(float aspect, float elevation = kElevationDegrees, float zoom = 1.0f,
                     float fieldOfView = kFieldOfViewDegrees,
                     float azimuth = kAzimuthDegrees) const;

 private:
  // AddTriangle's checks and mending of one triangle in place.
  bool Mend(Vertex* triangle) const;
  // A corner's texture that the scene does not have, or texture coordinates that are not
  // finite, become none (finite coordinates stay for the material's other maps); so does a
  // material the scene does not have.
  void MendTexture(Vertex& corner) const;
  void UpdateBounds() const;

  std::vector<Vertex> vertices_;
  std::vector<std::uint32_t> indices_;
  std::vector<Vertex> points_;
  std::vector<Texture> textures_;
  std::vector<Material> materials_;
  std::vector<Vertex> lines_;
  UpDirection up_;
  mutable bool boundsValid_ = false;
  mutable glm::vec3 min_{0.0f};
  mutable glm::vec3 max_{0.0f};
  mutable float radius_ = 1.0f;
};

}  // namespace nuvhost::model

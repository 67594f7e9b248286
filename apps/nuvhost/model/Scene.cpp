#include "model/Scene.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <limits>

namespace nuvhost::model {

namespace {

glm::vec3 ToVec(const float (&v)[3]) {
  return {v[0], v[1], v[2]};
}

void Store(float (&out)[3], const glm::vec3& v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A position a view can take: finite and within Scene::kFarthest on every axis.
bool Placeable(const glm::vec3& p) {
  return Finite(p) && std::fabs(p.x) <= Scene::kFarthest && std::fabs(p.y) <= Scene::kFarthest &&
         std::fabs(p.z) <= Scene::kFarthest;
}

// Twice a triangle's area times its unit normal, in double: in float the product overflows for
// edges beyond about 4e9 and underflows below about 6e-12.
glm::dvec3 CrossOf(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
  const glm::dvec3 da(a);
  return glm::cross(glm::dvec3(b) - da, glm::dvec3(c) - da);
}

// Whether a triangle has an area, judged against `size`, the extent of the model it belongs
// to: far below what float positions of that extent can resolve is none, at every scale.
bool HasArea(const glm::dvec3& cross, double size) {
  constexpr double kLeast = 0x1p-64;
  const double area = glm::length(cross);
  return area > 0.0 && std::isfinite(area) && area > kLeast * size * size;
}

// The largest side of the bounds of the corners given that are placeable.
template <typename Each>
double ExtentOf(Each each) {
  glm::dvec3 lo(std::numeric_limits<double>::infinity()), hi(-lo);
  each([&](const glm::vec3& p) {
    if (!Placeable(p)) return;
    lo = glm::min(lo, glm::dvec3(p));
    hi = glm::max(hi, glm::dvec3(p));
  });
  if (!(lo.x <= hi.x)) return 0.0;
  const glm::dvec3 side = hi - lo;
  return std::max(side.x, std::max(side.y, side.z));
}

// Indices are 32-bit, as the GL takes them.
constexpr std::size_t kMaxIndex = std::numeric_limits<std::uint32_t>::max();

}  // namespace

bool Scene::AddTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                        const glm::vec3& colour) {
  Vertex corners[3];
  const glm::vec3* points[3] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    Store(corners[i].position, *points[i]);
    Store(corners[i].normal, glm::vec3(0.0f));
    Store(corners[i].colour, colour);
  }
  return AddTriangle(corners[0], corners[1], corners[2]);
}

bool Scene::AddTriangle(const Vertex& a, const Vertex& b, const Vertex& c) {
  Vertex triangle[3] = {a, b, c};
  if (!Mend(triangle) || vertices_.size() > kMaxIndex - 3) return false;
  const auto first = static_cast<std::uint32_t>(vertices_.size());
  vertices_.insert(vertices_.end(), triangle, triangle + 3);
  indices_.insert(indices_.end(), {first, first + 1, first + 2});
  boundsValid_ = false;
  return true;
}

std::size_t Scene::AddTriangles(std::vector<Vertex>&& corners) {
  // Each corner its own: AddMesh then mends each triangle as AddTriangle does.
  corners.resize(corners.size() / 3 * 3);
  if (corners.size() > kMaxIndex - vertices_.size()) return 0;
  std::vector<std::uint32_t> indices(corners.size());
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint32_t>(i);
  return AddMesh(std::move(corners), std::move(indices));
}

std::size_t Scene::AddMesh(std::vector<Vertex>&& vertices, std::vector<std::uint32_t>&& indices) {
  const std::size_t count = vertices.size();
  if (count > kMaxIndex - vertices_.size()) return 0;
  // Each corner once: where it is not finite it takes no triangle, and a normal to mend is
  // mended by the first triangle kept.
  enum : std::uint8_t { kGood = 0, kNoNormal = 1, kNowhere = 2 };
  std::vector<std::uint8_t> state(count, kGood);
  for (std::size_t v = 0; v < count; ++v) {
    Vertex& corner = vertices[v];
    // Every corner, even one no triangle takes: the vertices go to the GL whole.
    MendTexture(corner);
    if (!Placeable(ToVec(corner.position))) {
      state[v] = kNowhere;
      continue;
    }
    const glm::vec3 n = ToVec(corner.normal);
    const float length = glm::length(n);
    if (Finite(n) && length > 1e-6f) {
      Store(corner.normal, n / length);
    } else {
      state[v] = kNoNormal;
    }
  }
  // The model's size, of the corners the triangles take: a vertex none takes (left out, far
  // off) would judge every triangle too small.
  const double size = ExtentOf([&](auto&& visit) {
    for (const std::uint32_t index : indices) {
      if (index < count && state[index] != kNowhere) visit(ToVec(vertices[index].position));
    }
  });
  // Copies of corners for triangles drawn without a texture, added at the end.
  std::vector<Vertex> untextured;
  std::size_t kept = 0;
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
    std::uint32_t* triangle = &indices[t];
    if (triangle[0] >= count || triangle[1] >= count || triangle[2] >= count ||
        state[triangle[0]] == kNowhere || state[triangle[1]] == kNowhere ||
        state[triangle[2]] == kNowhere)
      continue;
    const glm::dvec3 cross =
        CrossOf(ToVec(vertices[triangle[0]].position), ToVec(vertices[triangle[1]].position),
                ToVec(vertices[triangle[2]].position));
    if (!HasArea(cross, size)) continue;
    for (int k = 0; k < 3; ++k) {
      if (state[triangle[k]] != kNoNormal) continue;
      Store(vertices[triangle[k]].normal, glm::vec3(glm::normalize(cross)));
      state[triangle[k]] = kGood;
    }
    const int texture = vertices[triangle[0]].texture;
    if (vertices[triangle[1]].texture != texture || vertices[triangle[2]].texture != texture) {
      for (int k = 0; k < 3; ++k) {
        Vertex copy = vertices[triangle[k]];
        copy.texture = -1;
        copy.uv[0] = copy.uv[1] = 0.0f;
        triangle[k] = static_cast<std::uint32_t>(count + untextured.size());
        untextured.push_back(copy);
      }
    }
    if (kept != t) std::copy(triangle, triangle + 3, &indices[kept]);
    kept += 3;
  }
  // A normal no kept triangle mended belongs to a corner that is drawn nowhere.
  indices.resize(kept);
  if (kept == 0) {
    vertices = {};
    indices = {};
    return 0;
  }
  if (untextured.size() > kMaxIndex - count - vertices_.size()) return 0;
  if (!untextured.empty()) vertices.insert(vertices.end(), untextured.begin(), untextured.end());
  if (indices_.empty()) {
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    indices_.shrink_to_fit();
  } else {
    const auto offset = static_cast<std::uint32_t>(vertices_.size());
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
    for (const std::uint32_t index : indices) indices_.push_back(index + offset);
  }
  vertices = {};
  indices = {};
  boundsValid_ = false;
  return kept / 3;
}

bool Scene::AddPoint(const Vertex& point) {
  if (!Placeable(ToVec(point.position))) return false;
  points_.push_back(point);
  MendTexture(points_.back());
  boundsValid_ = false;
  return true;
}

bool Scene::AddLine(const Vertex& a, const Vertex& b) {
  const glm::vec3 pa = ToVec(a.position), pb = ToVec(b.position);
  if (!Placeable(pa) || !Placeable(pb) || pa == pb) return false;
  lines_.push_back(a);
  lines_.push_back(b);
  MendTexture(lines_[lines_.size() - 2]);
  MendTexture(lines_.back());
  boundsValid_ = false;
  return true;
}

int Scene::AddTexture(Texture texture) {
  if (texture.width < 1 || texture.height < 1 || texture.width > Texture::kMaxSide ||
      texture.height > Texture::kMaxSide ||
      texture.rgba.size() !=
          static_cast<std::size_t>(texture.width) * static_cast<std::size_t>(texture.height) * 4)
    return -1;
  textures_.push_back(std::move(texture));
  return static_cast<int>(textures_.size() - 1);
}

int Scene::AddMaterial(Material material) {
  if (materials_.size() >= kMaxMaterials) return -1;
  material.Mend(textures_.size());
  materials_.push_back(material);
  return static_cast<int>(materials_.size() - 1);
}

bool Scene::Mend(Vertex* triangle) const {
  const glm::vec3 pa = ToVec(triangle[0].position), pb = ToVec(triangle[1].position),
                  pc = ToVec(triangle[2].position);
  if (!Placeable(pa) || !Placeable(pb) || !Placeable(pc)) return false;
  // Alone, a triangle is judged against its own size.
  const glm::dvec3 cross = CrossOf(pa, pb, pc);
  const double size = ExtentOf([&](auto&& visit) {
    for (const glm::vec3& p : {pa, pb, pc}) visit(p);
  });
  if (!HasArea(cross, size)) return false;
  const glm::vec3 faceNormal(glm::normalize(cross));
  for (int i = 0; i < 3; ++i) {
    const glm::vec3 n = ToVec(triangle[i].normal);
    const float length = glm::length(n);
    Store(triangle[i].normal, Finite(n) && length > 1e-6f ? n / length : faceNormal);
  }
  for (int i = 0; i < 3; ++i) {
    const float a = triangle[i].alpha;
    triangle[i].alpha = std::isfinite(a) ? std::clamp(a, 0.0f, 1.0f) : 1.0f;
  }
  // A texture for the whole triangle or for none of it.
  for (int i = 0; i < 3; ++i) MendTexture(triangle[i]);
  if (triangle[1].texture != triangle[0].texture || triangle[2].texture != triangle[0].texture) {
    for (int i = 0; i < 3; ++i) {
      triangle[i].texture = -1;
      triangle[i].uv[0] = triangle[i].uv[1] = 0.0f;
    }
  }
  return true;
}

void Scene::MendTexture(Vertex& corner) const {
  if (corner.material < -1 || corner.material >= static_cast<std::int64_t>(materials_.size()))
    corner.material = -1;
  const bool finite = std::isfinite(corner.uv[0]) && std::isfinite(corner.uv[1]);
  if (corner.texture >= 0 && static_cast<std::size_t>(corner.texture) < textures_.size() && finite)
    return;
  corner.texture = -1;
  if (!finite) corner.uv[0] = corner.uv[1] = 0.0f;
}

void Scene::ReleaseGeometry() {
  UpdateBounds();
  // Swapped out, not assigned {}: that would keep the capacity.
  std::vector<Vertex>().swap(vertices_);
  std::vector<std::uint32_t>().swap(indices_);
  std::vector<Vertex>().swap(points_);
  std::vector<Vertex>().swap(lines_);
  std::vector<Texture>().swap(textures_);
  std::vector<Material>().swap(materials_);
}

void Scene::SetUp(UpDirection up) {
  up_ = up;
}

glm::vec3 Scene::Up() const {
  glm::vec3 up(0.0f);
  up[up_.Axis()] = up_.Sign();
  return up;
}

glm::vec3 Scene::Right() const {
  // X for a Y or Z up axis, Z for X, whichever way up points: a model seen with a minus up axis
  // is seen as with the plus one turned half a turn about this axis.
  glm::vec3 right(0.0f);
  right[up_.Axis() == 0 ? 2 : 0] = 1.0f;
  return right;
}

glm::vec3 Scene::Front() const {
  // Right, front and up make a right-handed frame: front x right = up.
  return glm::cross(Right(), Up());
}

void Scene::UpdateBounds() const {
  if (boundsValid_) return;
  boundsValid_ = true;
  if (Empty()) {
    min_ = max_ = glm::vec3(0.0f);
    radius_ = 1.0f;
    return;
  }
  // Of what is drawn: the corners the triangles take, not every one the scene holds.
  auto each = [this](auto&& visit) {
    for (const std::uint32_t index : indices_) visit(vertices_[index]);
    for (const auto* list : {&points_, &lines_}) {
      for (const Vertex& v : *list) visit(v);
    }
  };
  min_ = glm::vec3(std::numeric_limits<float>::max());
  max_ = -min_;
  each([this](const Vertex& v) {
    const glm::vec3 p = ToVec(v.position);
    min_ = glm::min(min_, p);
    max_ = glm::max(max_, p);
  });
  // The farthest corner from the bounds' centre: a true enclosing sphere, tighter than half the
  // diagonal for most shapes. In double, whose squares neither overflow nor underflow at any
  // scale a float position takes.
  const glm::dvec3 centre = (glm::dvec3(min_) + glm::dvec3(max_)) * 0.5;
  double farthest = 0.0;
  each([&](const Vertex& v) {
    farthest = std::max(farthest, glm::distance(centre, glm::dvec3(ToVec(v.position))));
  });
  // A sphere of size zero would put the camera on the centre; keep a sliver of size, a part of
  // the distance from the origin that a float can still tell apart there.
  const double sliver = 1e-4 * glm::length(centre);
  radius_ = static_cast<float>(std::max(farthest, sliver));
  if (!(radius_ > 0.0f)) radius_ = 1e-4f;
}

glm::vec3 Scene::Min() const {
  UpdateBounds();
  return min_;
}

glm::vec3 Scene::Max() const {
  UpdateBounds();
  return max_;
}

glm::vec3 Scene::Centre() const {
  UpdateBounds();
  return (min_ + max_) * 0.5f;
}

float Scene::Radius() const {
  UpdateBounds();
  return radius_;
}

float Scene::Ground() const {
  UpdateBounds();
  return up_.Negative() ? max_[up_.Axis()] : min_[up_.Axis()];
}

Camera Scene::StartCamera(float aspect, float elevationDegrees, float zoom, float fieldOfView,
                          float azimuthDegrees) const {
  if (!(aspect > 0.0f) || !std::isfinite(aspect)) aspect = 1.0f;
  // In double: the eye of a large model is far from its centre, and its place is rounded to
  // float once, at the end.
  const double halfVertical = glm::radians(static_cast<double>(fieldOfView)) * 0.5;
  const double halfHorizontal = std::atan(std::tan(halfVertical) * aspect);
  const double half = std::min(halfVertical, halfHorizontal);
  // The sphere seen from `distance` is a disc of half-width tan(asin(radius / distance)) on the
  // image plane, whose narrower half-width is tan(half): the disc takes kFill of it whatever the
  // field of view. A sphere looks alike from every side, so no angle of the turn crops it.
  const double seen = std::atan(std::tan(half) * static_cast<double>(kFill));
  const double distance = static_cast<double>(Radius()) / std::sin(seen) / zoom;

  // Azimuth 0 faces the model's front; a positive one turns the eye about the up axis from the
  // front towards the right (counter-clockwise seen from above).
  const double azimuth = glm::radians(double{azimuthDegrees});
  const double elevation = glm::radians(double{elevationDegrees});
  const double side = std::sin(azimuth) * std::cos(elevation);
  const double front = std::cos(azimuth) * std::cos(elevation);
  const double height = std::sin(elevation);
  const glm::dvec3 worldUp(Up());
  const glm::dvec3 towardsEye =
      glm::dvec3(Right()) * side + glm::dvec3(Front()) * front + worldUp * height;

  const glm::dvec3 origin = glm::dvec3(Centre()) + towardsEye * distance;
  const glm::dvec3 sight = -towardsEye;
  const glm::dvec3 up = glm::normalize(worldUp - glm::dot(worldUp, sight) * sight);

  Camera camera;
  Store(camera.origin, glm::vec3(origin));
  Store(camera.sight, glm::vec3(sight));
  Store(camera.up, glm::vec3(up));
  camera.focus = static_cast<float>(distance);
  return camera;
}

}  // namespace nuvhost::model

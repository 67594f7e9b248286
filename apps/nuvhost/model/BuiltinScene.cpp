#include "model/BuiltinScene.h"

#include <cmath>
#include <glm/geometric.hpp>

namespace nuvhost::model {

namespace {

using glm::vec3;

constexpr float kPi = 3.14159265358979f;

const vec3 kWall(0.86f, 0.82f, 0.70f);
const vec3 kRoof(0.74f, 0.20f, 0.14f);
const vec3 kDoor(0.45f, 0.27f, 0.13f);
const vec3 kWindow(0.30f, 0.55f, 0.85f);
const vec3 kChimney(0.50f, 0.47f, 0.45f);
const vec3 kTrunk(0.42f, 0.28f, 0.16f);
const vec3 kLeaves(0.22f, 0.58f, 0.24f);
const vec3 kBall(0.95f, 0.78f, 0.16f);

// a, b, c, d counter-clockwise seen from outside.
void AddQuad(Scene& s, vec3 a, vec3 b, vec3 c, vec3 d, vec3 colour) {
  s.AddTriangle(a, b, c, colour);
  s.AddTriangle(a, c, d, colour);
}

void AddBox(Scene& s, vec3 lo, vec3 hi, vec3 colour) {
  const vec3 p000(lo.x, lo.y, lo.z), p100(hi.x, lo.y, lo.z), p110(hi.x, hi.y, lo.z),
      p010(lo.x, hi.y, lo.z), p001(lo.x, lo.y, hi.z), p101(hi.x, lo.y, hi.z),
      p111(hi.x, hi.y, hi.z), p011(lo.x, hi.y, hi.z);
  AddQuad(s, p000, p010, p110, p100, colour);  // bottom
  AddQuad(s, p001, p101, p111, p011, colour);  // top
  AddQuad(s, p000, p100, p101, p001, colour);  // -Y
  AddQuad(s, p110, p010, p011, p111, colour);  // +Y
  AddQuad(s, p010, p000, p001, p011, colour);  // -X
  AddQuad(s, p100, p110, p111, p101, colour);  // +X
}

Vertex Corner(vec3 p, vec3 n, vec3 colour) {
  return {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {colour.r, colour.g, colour.b}};
}

// A cone (or, with top radius, a frustum) about Z, smooth round its side, closed at the bottom.
void AddFrustum(Scene& s, vec3 base, float radius, float topRadius, float height, int segments,
                vec3 colour) {
  const float slope = (radius - topRadius) / height;
  for (int i = 0; i < segments; ++i) {
    const float a0 = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
    const vec3 d0(std::cos(a0), std::sin(a0), 0.0f), d1(std::cos(a1), std::sin(a1), 0.0f);
    const vec3 n0 = glm::normalize(d0 + vec3(0, 0, slope));
    const vec3 n1 = glm::normalize(d1 + vec3(0, 0, slope));
    const vec3 b0 = base + d0 * radius, b1 = base + d1 * radius;
    const vec3 top = base + vec3(0, 0, height);
    const vec3 t0 = top + d0 * topRadius, t1 = top + d1 * topRadius;
    s.AddTriangle(Corner(b0, n0, colour), Corner(b1, n1, colour), Corner(t1, n1, colour));
    if (topRadius > 0.0f) {
      s.AddTriangle(Corner(b0, n0, colour), Corner(t1, n1, colour), Corner(t0, n0, colour));
      s.AddTriangle(top, t0, t1, colour);
    }
    s.AddTriangle(base, b1, b0, colour);
  }
}

void AddSphere(Scene& s, vec3 centre, float radius, int rings, int segments, vec3 colour) {
  auto point = [&](int ring, int segment) {
    const float theta = kPi * static_cast<float>(ring) / static_cast<float>(rings);
    const float phi = 2.0f * kPi * static_cast<float>(segment) / static_cast<float>(segments);
    return vec3(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
  };
  for (int r = 0; r < rings; ++r) {
    for (int g = 0; g < segments; ++g) {
      const vec3 a = point(r, g), b = point(r + 1, g), c = point(r + 1, g + 1), d = point(r, g + 1);
      // Triangles that collapse at the poles are dropped by the scene.
      s.AddTriangle(Corner(centre + a * radius, a, colour), Corner(centre + b * radius, b, colour),
                    Corner(centre + c * radius, c, colour));
      s.AddTriangle(Corner(centre + a * radius, a, colour), Corner(centre + c * radius, c, colour),
                    Corner(centre + d * radius, d, colour));
    }
  }
}

void AddHouse(Scene& s) {
  const float wallHeight = 1.2f, ridge = 1.95f, eave = 1.1f, overhang = 0.18f;
  AddBox(s, vec3(-1.0f, -0.75f, 0.0f), vec3(1.0f, 0.75f, wallHeight), kWall);
  // Gable ends close the space under the roof.
  s.AddTriangle(vec3(-1.0f, 0.75f, wallHeight), vec3(-1.0f, -0.75f, wallHeight),
                vec3(-1.0f, 0.0f, ridge), kWall);
  s.AddTriangle(vec3(1.0f, -0.75f, wallHeight), vec3(1.0f, 0.75f, wallHeight),
                vec3(1.0f, 0.0f, ridge), kWall);
  // Two roof slopes with an overhang, ridge along X, each a thin slab so that it reads from
  // below too.
  const float x0 = -1.0f - overhang, x1 = 1.0f + overhang, y = 0.75f + overhang;
  const vec3 frontEave0(x0, -y, eave), frontEave1(x1, -y, eave);
  const vec3 backEave0(x0, y, eave), backEave1(x1, y, eave);
  const vec3 ridge0(x0, 0.0f, ridge), ridge1(x1, 0.0f, ridge);
  AddQuad(s, frontEave0, frontEave1, ridge1, ridge0, kRoof);
  AddQuad(s, backEave1, backEave0, ridge0, ridge1, kRoof);
  const vec3 drop(0.0f, 0.0f, -0.06f);
  AddQuad(s, frontEave1 + drop, frontEave0 + drop, ridge0 + drop, ridge1 + drop, kRoof);
  AddQuad(s, backEave0 + drop, backEave1 + drop, ridge1 + drop, ridge0 + drop, kRoof);
  AddQuad(s, frontEave0 + drop, frontEave0, ridge0, ridge0 + drop, kRoof);
  AddQuad(s, backEave0, backEave0 + drop, ridge0 + drop, ridge0, kRoof);
  AddQuad(s, frontEave1, frontEave1 + drop, ridge1 + drop, ridge1, kRoof);
  AddQuad(s, backEave1 + drop, backEave1, ridge1, ridge1 + drop, kRoof);
  AddQuad(s, frontEave0, frontEave0 + drop, frontEave1 + drop, frontEave1, kRoof);
  AddQuad(s, backEave1, backEave1 + drop, backEave0 + drop, backEave0, kRoof);

  // Door and windows stand a little out of the walls so they never fight with them for depth.
  AddBox(s, vec3(0.25f, -0.80f, 0.0f), vec3(0.65f, -0.75f, 0.80f), kDoor);
  AddBox(s, vec3(-0.75f, -0.79f, 0.45f), vec3(-0.25f, -0.75f, 0.85f), kWindow);
  AddBox(s, vec3(1.0f, -0.45f, 0.45f), vec3(1.04f, 0.15f, 0.85f), kWindow);
  AddBox(s, vec3(-0.4f, 0.75f, 0.45f), vec3(0.2f, 0.79f, 0.85f), kWindow);
  // The chimney on the back slope, near one end.
  AddBox(s, vec3(-0.75f, 0.2f, 1.3f), vec3(-0.45f, 0.5f, 2.15f), kChimney);
}

}  // namespace

Scene MakeBuiltinScene() {
  Scene scene;
  scene.SetUpAxis(2);
  AddHouse(scene);
  // A tree behind the house on the right, a ball in front on the left.
  AddFrustum(scene, vec3(1.85f, 0.85f, 0.0f), 0.12f, 0.10f, 0.5f, 12, kTrunk);
  AddFrustum(scene, vec3(1.85f, 0.85f, 0.45f), 0.55f, 0.0f, 1.35f, 24, kLeaves);
  AddSphere(scene, vec3(-1.55f, -1.05f, 0.28f), 0.28f, 12, 24, kBall);
  return scene;
}

}  // namespace nuvhost::model

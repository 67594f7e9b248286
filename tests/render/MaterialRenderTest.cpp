// Pictures of the shader renderer's materials, transparency, environment light and tone
// mapping, each against what it must show rather than against stored images: every scene is
// made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "TempFolder.h"
#include "model/ModelImport.h"
#include "model/Scene.h"
#include "render/Renderer.h"

namespace {

using nuvhost::model::Camera;
using nuvhost::model::ImportLimits;
using nuvhost::model::Material;
using nuvhost::model::ModelImport;
using nuvhost::model::Scene;
using nuvhost::model::Texture;
using nuvhost::model::Vertex;
using nuvhost::render::Renderer;

constexpr int kWidth = 160, kHeight = 120;
constexpr float kPi = 3.14159265f;

struct Pixel {
  int r, g, b, a;
  int Brightest() const { return std::max({r, g, b}); }
  int Sum() const { return r + g + b; }
};

struct Frame {
  std::vector<std::uint8_t> rgba;
  Pixel At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
  Pixel Centre() const { return At(kWidth / 2, kHeight / 2); }
};

Renderer::Look Studio() {
  Renderer::Look look;
  look.lighting = Renderer::Lighting::Environment;
  look.shading = Renderer::Shading::LitPerPixel;
  return look;
}

// The scene seen face on from +Z (4 units off, looking at the origin), Y up, alone.
Frame Draw(const Scene& scene, const Renderer::Look& look,
           const Camera& camera = Camera{{0, 0, 4}, {0, 0, -1}, {0, 1, 0}, 4}) {
  Renderer renderer(kWidth, kHeight, 1);
  EXPECT_TRUE(renderer.Ok()) << renderer.Error();
  renderer.SetLook(look);
  renderer.ShowGrid(false);
  renderer.ShowAxes(false);
  renderer.SetScene(scene);
  Frame frame{std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight * 4)};
  std::string error;
  EXPECT_TRUE(renderer.Render(camera, frame.rgba, error)) << error;
  EXPECT_TRUE(renderer.Ok()) << renderer.Error();
  return frame;
}

Vertex Corner(glm::vec3 p, glm::vec3 n, glm::vec3 colour, glm::vec2 uv, int texture, int material) {
  Vertex v{{p.x, p.y, p.z}, {n.x, n.y, n.z}, {colour.r, colour.g, colour.b}, {uv.x, uv.y}, texture};
  v.material = material;
  return v;
}

// A smooth sphere of this radius about the origin, its texture coordinates running round it in
// u and from the bottom to the top in v.
void AddSphere(Scene& scene, float radius, glm::vec3 colour, int material) {
  constexpr int kRings = 48, kSegments = 96;
  auto corner = [&](int ring, int segment) {
    const float theta = kPi * static_cast<float>(ring) / kRings;
    const float phi = 2.0f * kPi * static_cast<float>(segment) / kSegments;
    const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta),
                      std::sin(theta) * std::sin(phi));
    const glm::vec2 uv(static_cast<float>(segment) / kSegments,
                       1.0f - static_cast<float>(ring) / kRings);
    return Corner(n * radius, n, colour, uv, -1, material);
  };
  for (int r = 0; r < kRings; ++r) {
    for (int s = 0; s < kSegments; ++s) {
      scene.AddTriangle(corner(r, s), corner(r + 1, s + 1), corner(r + 1, s));
      scene.AddTriangle(corner(r, s), corner(r, s + 1), corner(r + 1, s + 1));
    }
  }
}

Scene Sphere(const Material& material, glm::vec3 colour = {1, 1, 1}) {
  Scene scene;
  scene.SetUpAxis(1);
  const int index = scene.AddMaterial(material);
  AddSphere(scene, 1.0f, colour, index);
  return scene;
}

// A square of side 2 in the plane z = 0 facing +Z, its texture coordinates 0 to 1.
Scene Square(const Material& material, glm::vec3 colour, const Texture* base = nullptr,
             const Texture* map = nullptr) {
  Scene scene;
  scene.SetUpAxis(1);
  const int baseIndex = base != nullptr ? scene.AddTexture(*base) : -1;
  Material m = material;
  if (map != nullptr) {
    const int mapIndex = scene.AddTexture(*map);
    if (m.normal.texture == 0) m.normal.texture = mapIndex;
    if (m.emission.texture == 0) m.emission.texture = mapIndex;
  }
  const int index = scene.AddMaterial(m);
  auto corner = [&](float x, float y) {
    return Corner({x, y, 0}, {0, 0, 1}, colour, {(x + 1) / 2, (y + 1) / 2}, baseIndex, index);
  };
  scene.AddTriangle(corner(-1, -1), corner(1, -1), corner(1, 1));
  scene.AddTriangle(corner(-1, -1), corner(1, 1), corner(-1, 1));
  return scene;
}

Texture Solid(int side, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
  Texture texture;
  texture.width = texture.height = side;
  for (int i = 0; i < side * side; ++i) texture.rgba.insert(texture.rgba.end(), {r, g, b, a});
  return texture;
}

// The brightest pixel of a frame and where it is.
struct Peak {
  int value = -1, x = 0, y = 0;
};
Peak PeakOf(const Frame& frame) {
  Peak peak;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int v = frame.At(x, y).Sum();
      if (v > peak.value) peak = {v, x, y};
    }
  }
  return peak;
}

// The largest step in brightness between two neighbouring pixels of the middle of the sphere
// (within 28 pixels of the middle of the frame, well inside its outline of about 42): how sharp
// its reflections are.
int SharpestStep(const Frame& frame) {
  int step = 0;
  for (int y = kHeight / 2 - 28; y < kHeight / 2 + 28; ++y) {
    for (int x = kWidth / 2 - 28; x < kWidth / 2 + 28; ++x) {
      if (std::hypot(x - kWidth / 2, y - kHeight / 2) > 28.0) continue;
      const int here = frame.At(x, y).Sum();
      for (const Pixel next : {frame.At(x + 1, y), frame.At(x, y + 1)})
        step = std::max(step, std::abs(next.Sum() - here));
    }
  }
  return step;
}

Renderer::Look OnBlack() {
  Renderer::Look look = Studio();
  look.background[0] = look.background[1] = look.background[2] = 0.0f;
  return look;
}

// A polished metal mirrors the studio's lights with sharp edges; a rough one spreads them into
// a soft sheen without an edge, its highlight less bright.
TEST(EnvironmentLight, PolishedAndRoughMetalDifferInTheirHighlight) {
  Material polished, rough;
  polished.metallic = rough.metallic = 1.0f;
  polished.roughness = 0.1f;
  rough.roughness = 0.7f;
  const Frame sharp = Draw(Sphere(polished, {0.9f, 0.9f, 0.9f}), OnBlack());
  const Frame soft = Draw(Sphere(rough, {0.9f, 0.9f, 0.9f}), OnBlack());
  EXPECT_GT(SharpestStep(sharp), 3 * SharpestStep(soft));
  EXPECT_GT(PeakOf(sharp).value, PeakOf(soft).value);
}

// The brightest green of a frame: on a red surface, what its white highlights give.
int GreenPeak(const Frame& frame) {
  int peak = 0;
  for (std::size_t i = 1; i < frame.rgba.size(); i += 4) peak = std::max<int>(peak, frame.rgba[i]);
  return peak;
}

// A clear lacquer over a rough red base mirrors the lights sharply and white where the base
// alone spreads them, in the studio's light and in the technical look's headlight (at the
// corners and per pixel).
TEST(Clearcoat, LacquerOnARoughRedSphereShowsASharpWhiteHighlight) {
  Material plain;
  plain.roughness = 1.0f;
  Material coated = plain;
  coated.clearcoat = 1.0f;
  coated.clearcoatRoughness = 0.05f;
  Renderer::Look perPixel = Renderer::Look::Technical();
  perPixel.shading = Renderer::Shading::LitPerPixel;
  const std::pair<const char*, Renderer::Look> looks[] = {
      {"studio", OnBlack()},
      {"technical", Renderer::Look::Technical()},
      {"technical per pixel", perPixel}};
  for (const auto& [name, look] : looks) {
    SCOPED_TRACE(name);
    const Frame bare = Draw(Sphere(plain, {0.8f, 0.05f, 0.05f}), look);
    const Frame lacquered = Draw(Sphere(coated, {0.8f, 0.05f, 0.05f}), look);
    EXPECT_GT(GreenPeak(lacquered), GreenPeak(bare) + 60);
    EXPECT_GT(SharpestStep(lacquered), 2 * SharpestStep(bare));
    // The base is still red beside its highlight.
    const Pixel middle = lacquered.At(kWidth / 2 - 20, kHeight / 2 + 20);
    EXPECT_GT(middle.r, middle.g + 40);
  }
}

// The lacquer's maps: its strength's (R) and roughness's (G) multiply its factors, and its own
// normal map bends its highlight (and only its), a flat one leaving it as it was.
TEST(Clearcoat, MapsScaleTheLacquerAndBendItsNormal) {
  Material coated;
  coated.roughness = 1.0f;
  coated.clearcoat = 1.0f;
  coated.clearcoatRoughness = 0.05f;
  const auto draw = [&](Material material, nuvhost::model::TextureSlot Material::*slot,
                        const Texture& map) {
    Scene scene;
    scene.SetUpAxis(1);
    (material.*slot).texture = scene.AddTexture(map);
    AddSphere(scene, 1.0f, {0.8f, 0.05f, 0.05f}, scene.AddMaterial(material));
    return Draw(scene, OnBlack());
  };
  Material bare = coated;
  bare.clearcoat = 0.0f;
  const Frame coatedFrame = Draw(Sphere(coated, {0.8f, 0.05f, 0.05f}), OnBlack());
  const int lacquered = GreenPeak(coatedFrame);
  const int plain = GreenPeak(Draw(Sphere(bare, {0.8f, 0.05f, 0.05f}), OnBlack()));
  ASSERT_GT(lacquered, plain + 60);
  Material roughCoat = coated;
  roughCoat.clearcoatRoughness = 1.0f;
  const int rough = GreenPeak(Draw(Sphere(roughCoat, {0.8f, 0.05f, 0.05f}), OnBlack()));
  ASSERT_LT(rough, lacquered - 60);
  const struct {
    const char* name;
    Material material;
    nuvhost::model::TextureSlot Material::*slot;
    Texture map;
    int green;
  } cases[] = {
      {"NoStrength", coated, &Material::clearcoatMap, Solid(4, 0, 255, 255), plain},
      {"FullStrength", coated, &Material::clearcoatMap, Solid(4, 255, 0, 0), lacquered},
      {"Smooth", roughCoat, &Material::clearcoatRoughnessMap, Solid(4, 255, 13, 255), lacquered},
      {"Rough", roughCoat, &Material::clearcoatRoughnessMap, Solid(4, 0, 255, 0), rough},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(GreenPeak(draw(c.material, c.slot, c.map)), c.green, 25);
  }
  const Peak flat = PeakOf(draw(coated, &Material::clearcoatNormal, Solid(4, 128, 128, 255)));
  const Peak none = PeakOf(coatedFrame);
  const Peak tilted = PeakOf(draw(coated, &Material::clearcoatNormal, Solid(4, 200, 128, 220)));
  EXPECT_LT(std::hypot(flat.x - none.x, flat.y - none.y), 3.0);
  EXPECT_GT(std::hypot(tilted.x - none.x, tilted.y - none.y), 8.0) << none.x << "," << none.y;
}

// A yellow cube of side 1.2 behind (z -1.5) a white sphere in this material, seen from the front:
// the middle of the frame, and the frame's bluest pixel (the cube has no blue: a white highlight).
struct InFront {
  Pixel middle;
  int highlight = 0;
};
InFront SphereBeforeACube(const Material& material, const Renderer::Look& look) {
  Scene scene;
  scene.SetUpAxis(1);
  const int glass = scene.AddMaterial(material);
  AddSphere(scene, 0.8f, {0.9f, 0.9f, 0.9f}, glass);
  Material plain;
  plain.unlit = 1;
  const int cube = scene.AddMaterial(plain);
  const glm::vec3 yellow(1.0f, 0.85f, 0.0f);
  for (int axis = 0; axis < 3; ++axis) {
    for (const float side : {-0.6f, 0.6f}) {
      auto corner = [&](float a, float b) {
        glm::vec3 p(0.0f), n(0.0f);
        p[axis] = side;
        p[(axis + 1) % 3] = a;
        p[(axis + 2) % 3] = b;
        n[axis] = side > 0.0f ? 1.0f : -1.0f;
        return Corner(p + glm::vec3(0, 0, -1.5f), n, yellow, {0, 0}, -1, cube);
      };
      scene.AddTriangle(corner(-0.6f, -0.6f), corner(0.6f, -0.6f), corner(0.6f, 0.6f));
      scene.AddTriangle(corner(-0.6f, -0.6f), corner(0.6f, 0.6f), corner(-0.6f, 0.6f));
    }
  }
  const Frame frame = Draw(scene, look);
  InFront seen{frame.Centre()};
  for (std::size_t i = 2; i < frame.rgba.size(); i += 4)
    seen.highlight = std::max<int>(seen.highlight, frame.rgba[i]);
  return seen;
}

// A transmissive sphere shows the yellow cube behind it where an opaque one hides it, and keeps
// its highlights, which a sphere made clear by its alpha alone loses with the rest of it; the
// same at the corners and per pixel, in the studio's light and the headlight.
TEST(Transmission, SphereShowsTheYellowCubeBehindAndKeepsItsHighlight) {
  Material opaque;
  opaque.roughness = 0.1f;
  Material clear = opaque;
  clear.transmission = 1.0f;
  Material faded = opaque;
  faded.alpha = Material::kBlend;
  faded.opacity = 0.0f;
  Renderer::Look technical = Renderer::Look::Technical();
  technical.background[0] = technical.background[1] = technical.background[2] = 0.0f;
  Renderer::Look perPixel = technical;
  perPixel.shading = Renderer::Shading::LitPerPixel;
  const std::pair<const char*, Renderer::Look> looks[] = {
      {"studio", OnBlack()}, {"technical", technical}, {"technical per pixel", perPixel}};
  for (const auto& [name, look] : looks) {
    SCOPED_TRACE(name);
    const InFront hidden = SphereBeforeACube(opaque, look);
    const InFront through = SphereBeforeACube(clear, look);
    const InFront gone = SphereBeforeACube(faded, look);
    EXPECT_LT(hidden.middle.r - hidden.middle.b, 40) << "grey-white, not yellow";
    EXPECT_GT(through.middle.r, through.middle.b + 100) << "yellow";
    EXPECT_GT(through.middle.g, through.middle.b + 80) << "yellow";
    EXPECT_GT(through.highlight, gone.highlight + 60);
  }
}

// A solid glass ball (a volume of its diameter's thickness) in front of a wall, red left of
// x = 0.35 and blue right of it, seen in the studio's light: the thin-walled ball shows the wall
// where it is, the solid one bends it (the red reaches further out from the middle, as a lens
// magnifies) as far as its thickness map lets it, its base colour and what it absorbs tint what
// passes, and a rough one blurs the wall's edge.
TEST(Transmission, SolidBallBendsTintsAndBlursTheWallBehind) {
  const auto draw = [](Material glass, const Texture* thicknessMap = nullptr) {
    Scene scene;
    scene.SetUpAxis(1);
    if (thicknessMap != nullptr) glass.thicknessMap.texture = scene.AddTexture(*thicknessMap);
    AddSphere(scene, 0.8f, {1, 1, 1}, scene.AddMaterial(glass));
    Material wall;
    wall.unlit = 1;
    const int index = scene.AddMaterial(wall);
    const struct {
      float left, right;
      glm::vec3 colour;
    } halves[] = {{-3.0f, 0.35f, {1, 0, 0}}, {0.35f, 3.0f, {0, 0, 1}}};
    for (const auto& half : halves) {
      auto corner = [&](float x, float y) {
        return Corner({x, y, -1.5f}, {0, 0, 1}, half.colour, {0, 0}, -1, index);
      };
      scene.AddTriangle(corner(half.left, -3), corner(half.right, -3), corner(half.right, 3));
      scene.AddTriangle(corner(half.left, -3), corner(half.right, 3), corner(half.left, 3));
    }
    return Draw(scene, Studio());
  };
  // The middle row's reddest pixels within the ball (its outline about 28 pixels from the
  // middle), and its sharpest step from red to blue.
  struct Row {
    int red = 0, step = 0;
  };
  const auto rowOf = [](const Frame& frame) {
    Row row;
    for (int x = kWidth / 2 - 24; x < kWidth / 2 + 24; ++x) {
      const Pixel p = frame.At(x, kHeight / 2);
      row.red += p.r > p.b ? 1 : 0;
      row.step = std::max(row.step, std::abs(frame.At(x + 1, kHeight / 2).r - p.r));
    }
    return row;
  };
  Material thin;
  thin.roughness = 0.0f;
  thin.transmission = 1.0f;
  Material solid = thin;
  solid.thickness = 1.6f;
  Material rough = thin;
  rough.roughness = 0.6f;
  const Frame straight = draw(thin);
  const Row flat = rowOf(straight), bent = rowOf(draw(solid)), blurred = rowOf(draw(rough));
  EXPECT_GT(bent.red, flat.red + 8) << flat.red;
  // Its thickness map's G scales the thickness: 0 leaves a thin wall.
  const Texture none = Solid(4, 255, 0, 255);
  EXPECT_NEAR(rowOf(draw(solid, &none)).red, flat.red, 1);
  EXPECT_LT(blurred.step, flat.step / 2) << flat.step;
  // Through its middle, not black and not opaque: the wall's red, tinted.
  const Pixel clear = straight.Centre();
  EXPECT_GT(clear.r, 150);
  EXPECT_LT(clear.g + clear.b, 120);
  Material absorbing = solid;
  absorbing.attenuationDistance = 1.6f;
  absorbing.attenuationColour[0] = 0.3f;
  const Pixel dim = draw(absorbing).Centre();
  EXPECT_LT(dim.r, clear.r - 40) << "absorbed on the way through";
  const auto greenOf = [&](glm::vec3 base) {
    Scene scene;
    scene.SetUpAxis(1);
    AddSphere(scene, 0.8f, base, scene.AddMaterial(thin));
    Material wall;
    wall.unlit = 1;
    const int index = scene.AddMaterial(wall);
    auto corner = [&](float x, float y) {
      return Corner({x, y, -1.5f}, {0, 0, 1}, {1, 1, 1}, {0, 0}, -1, index);
    };
    scene.AddTriangle(corner(-3, -3), corner(3, -3), corner(3, 3));
    scene.AddTriangle(corner(-3, -3), corner(3, 3), corner(-3, 3));
    return Draw(scene, Studio()).Centre();
  };
  const Pixel white = greenOf({1, 1, 1}), green = greenOf({0.1f, 1, 0.1f});
  EXPECT_GT(white.r, 200) << "the white wall through a clear ball";
  EXPECT_GT(green.g, green.r + 100) << "through a green one";
}

// The dielectric's reflection of the studio's lights on a black polished sphere follows its index
// of refraction and its specular factor and colour.
TEST(EnvironmentLight, IndexOfRefractionAndSpecularScaleTheReflection) {
  Material plain;
  plain.roughness = 0.1f;
  // The light of the whole sphere, its lights' reflections not clipped by the exposure.
  const auto lightOf = [&](const Material& material) {
    Renderer::Look look = OnBlack();
    look.exposure = -3.0f;
    const Frame frame = Draw(Sphere(material, {0.0f, 0.0f, 0.0f}), look);
    Pixel total{0, 0, 0, 0};
    for (std::size_t i = 0; i < frame.rgba.size(); i += 4) {
      total.r += frame.rgba[i] / 16;
      total.g += frame.rgba[i + 1] / 16;
      total.b += frame.rgba[i + 2] / 16;
    }
    return total;
  };
  const Pixel usual = lightOf(plain);
  Material dense = plain;
  dense.ior = 3.0f;  // a quarter reflected, not 4%
  Material dull = plain;
  dull.specular = 0.0f;
  Material red = plain;
  red.specularColour[1] = red.specularColour[2] = 0.0f;
  EXPECT_GT(lightOf(dense).Sum(), 2 * usual.Sum());
  EXPECT_LT(lightOf(dull).Sum(), usual.Sum() / 4);
  const Pixel reddish = lightOf(red);
  EXPECT_GT(reddish.r, 3 * reddish.g);
}

// Turning the environment about the up axis moves its lights' reflections across the sphere.
TEST(EnvironmentLight, TurningTheEnvironmentMovesTheHighlight) {
  Material polished;
  polished.metallic = 1.0f;
  polished.roughness = 0.15f;
  const Scene sphere = Sphere(polished);
  Renderer::Look look = Studio();
  const Peak before = PeakOf(Draw(sphere, look));
  look.environmentRotation = 90.0f;
  const Peak after = PeakOf(Draw(sphere, look));
  EXPECT_GT(std::hypot(after.x - before.x, after.y - before.y), 15.0)
      << before.x << "," << before.y;
}

// A missing or foreign environment file fails the frame in one line naming the file.
TEST(EnvironmentLight, FileThatCannotBeReadFailsTheFrameNamingIt) {
  Renderer renderer(kWidth, kHeight, 1);
  Renderer::Look look = Studio();
  look.environment = "/nonexistent/studio.hdr";
  renderer.SetLook(look);
  std::vector<std::uint8_t> rgba(std::size_t{kWidth} * kHeight * 4);
  std::string error;
  EXPECT_FALSE(renderer.Render(Camera{{0, 0, 4}, {0, 0, -1}, {0, 1, 0}, 4}, rgba, error));
  EXPECT_EQ(error.rfind("/nonexistent/studio.hdr: ", 0), 0u) << error;
}

// A leaf cut out by its texture's alpha (MASK): where the texture is clear the background shows,
// where it is opaque the leaf, however the clear texels' colours would have shaded it.
TEST(Transparency, MaskCutsTheLeafWhereItsTextureIsClear) {
  Texture leaf = Solid(4, 40, 160, 40);
  // The left half clear.
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 2; ++x) leaf.rgba[static_cast<std::size_t>(y * 4 + x) * 4 + 3] = 0;
  }
  Material mask;
  mask.alpha = Material::kMask;
  mask.alphaCutoff = 0.5f;
  leaf.rgba[3] = 0;
  for (const Renderer::Look& look : {Renderer::Look{}, Studio()}) {
    Renderer::Look l = look;
    l.background[0] = l.background[1] = l.background[2] = 1.0f;
    const Frame frame = Draw(Square(mask, {1, 1, 1}, &leaf), l);
    const Pixel cut = frame.At(kWidth / 2 - 20, kHeight / 2);
    const Pixel kept = frame.At(kWidth / 2 + 20, kHeight / 2);
    EXPECT_EQ(cut.Sum(), 3 * 255) << "the background";
    EXPECT_GT(kept.g, kept.r + 40) << "the leaf";
    // Opaque, the same texture covers the background.
    const Frame opaque = Draw(Square(Material{}, {1, 1, 1}, &leaf), l);
    EXPECT_LT(opaque.At(kWidth / 2 - 20, kHeight / 2).Sum(), 3 * 250);
  }
}

// Over a transparent background a half-transparent surface keeps its own colour at half its
// alpha (the frame in straight alpha), and the background its colour at none.
TEST(Transparency, BlendedSurfaceOverATransparentBackgroundKeepsItsColour) {
  Material glass;
  glass.alpha = Material::kBlend;
  glass.opacity = 0.5f;
  glass.unlit = 1;
  Renderer::Look look;
  look.background[3] = 0.0f;
  const Frame frame = Draw(Square(glass, {1, 0, 0}), look);
  const Pixel middle = frame.Centre();
  EXPECT_NEAR(middle.a, 128, 2);
  EXPECT_GE(middle.r, 250);
  EXPECT_LE(middle.g + middle.b, 4);
  const Pixel corner = frame.At(2, 2);
  EXPECT_EQ(corner.a, 0);
  EXPECT_EQ(corner.r, 33) << "the background's own 0.13";
}

// Two blended panes, red in front of blue seen from +Z and behind it seen from -Z: each frame
// draws the farther first, so the nearer one's colour is the stronger from either side.
TEST(Transparency, BlendedMeshesAreDrawnBackToFrontFromEitherSide) {
  Scene scene;
  scene.SetUpAxis(1);
  for (const float z : {0.5f, -0.5f}) {
    Material pane;
    pane.alpha = Material::kBlend;
    pane.opacity = 0.6f;
    pane.unlit = 1;
    const int index = scene.AddMaterial(pane);
    const glm::vec3 colour = z > 0.0f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
    auto corner = [&](float x, float y) {
      return Corner({x, y, z}, {0, 0, 1}, colour, {0, 0}, -1, index);
    };
    scene.AddTriangle(corner(-1, -1), corner(1, -1), corner(1, 1));
    scene.AddTriangle(corner(-1, -1), corner(1, 1), corner(-1, 1));
  }
  const Pixel front = Draw(scene, Renderer::Look{}).Centre();
  const Pixel back =
      Draw(scene, Renderer::Look{}, Camera{{0, 0, -4}, {0, 0, 1}, {0, 1, 0}, 4}).Centre();
  EXPECT_GT(front.r, front.b + 60) << "red nearer";
  EXPECT_GT(back.b, back.r + 60) << "blue nearer";
}

// An OBJ's blue shell of opacity 0.3 (d 0.3) round a yellow core, read through the importer's
// child: the core shows through the shell, whose blue tints it; with the shell opaque the
// middle is blue.
TEST_F(TempFolder, TransparentObjShellShowsItsYellowCore) {
  auto cube = [](float half, int first) {
    std::string text;
    for (int i = 0; i < 8; ++i) {
      text += "v " + std::to_string(i & 1 ? half : -half) + " " +
              std::to_string(i & 2 ? half : -half) + " " + std::to_string(i & 4 ? half : -half) +
              "\n";
    }
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
      text += "f";
      for (const int k : f) text += " " + std::to_string(first + k);
      text += "\n";
    }
    return text;
  };
  for (const char* opacity : {"0.3", "1"}) {
    SCOPED_TRACE(opacity);
    Write("shell.mtl",
          std::string("newmtl core\nKd 1 0.85 0\nnewmtl glass\nKd 0.1 0.2 1\nd ") + opacity + "\n");
    const std::string path = Write("shell.obj", "mtllib shell.mtl\nusemtl core\n" + cube(0.4f, 1) +
                                                    "usemtl glass\n" + cube(1.0f, 9));
    Scene scene;
    std::string error;
    ASSERT_TRUE(ModelImport::Load(path, ImportLimits{}, scene, error)) << error;
    for (const Renderer::Look& look : {Renderer::Look{}, Studio()}) {
      const Pixel middle = Draw(scene, look).Centre();
      if (std::string(opacity) == "1") {
        EXPECT_GT(middle.b, middle.r + 40) << "blue";
      } else {
        EXPECT_GT(middle.r, middle.b + 40) << "yellow through blue";
        EXPECT_GT(middle.g, middle.b + 20) << "yellow through blue";
      }
    }
  }
}

// The corners' opacity multiplies that of a blended or masked material and is no matter to an
// opaque one: a red square whose corners are nearly clear over the black background.
TEST(Transparency, CornersOpacityCountsWhereTheMaterialIsNotOpaque) {
  const struct {
    std::uint8_t alpha;
    bool seen;
  } cases[] = {{Material::kOpaque, true}, {Material::kBlend, false}, {Material::kMask, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.alpha));
    Material material;
    material.alpha = c.alpha;
    material.unlit = 1;
    Scene scene = Square(material, {1, 0, 0});
    Scene faint;
    faint.SetUpAxis(1);
    faint.AddMaterial(scene.Materials()[0]);
    for (std::size_t t = 0; t < scene.TriangleCount(); ++t) {
      Vertex corners[3];
      for (int k = 0; k < 3; ++k) {
        corners[k] = scene.Corner(3 * t + static_cast<std::size_t>(k));
        corners[k].alpha = 0.1f;
      }
      faint.AddTriangle(corners[0], corners[1], corners[2]);
    }
    const Pixel middle = Draw(faint, OnBlack()).Centre();
    if (c.seen) {
      EXPECT_GT(middle.r, 200);
    } else {
      EXPECT_LT(middle.r, 60);
    }
  }
}

// A normal map that tilts the surface's normals changes its light from that of a flat map.
TEST(Materials, NormalMapChangesTheShading) {
  Material bumped;
  bumped.normal.texture = 0;  // the map given below
  bumped.roughness = 0.4f;
  const Texture flat = Solid(4, 128, 128, 255);
  const Texture tilted = Solid(4, 220, 128, 200);  // towards +X
  const Pixel a = Draw(Square(bumped, {0.8f, 0.8f, 0.8f}, nullptr, &flat), Studio()).Centre();
  const Pixel b = Draw(Square(bumped, {0.8f, 0.8f, 0.8f}, nullptr, &tilted), Studio()).Centre();
  EXPECT_GT(std::abs(a.Sum() - b.Sum()), 30) << a.Sum() << " " << b.Sum();
  // The flat map's picture is that of no map.
  Material plain;
  plain.roughness = 0.4f;
  const Pixel none = Draw(Square(plain, {0.8f, 0.8f, 0.8f}), Studio()).Centre();
  EXPECT_NEAR(a.Sum(), none.Sum(), 6);
}

// The corners' tangent, where the mesh gives one, sets the normal map's frame: on a square whose
// tangent runs along +Y (its u runs along +X), a map tilted towards its +X lights as a map tilted
// towards +Y does in the frame taken from the coordinates, and unlike the same map there.
TEST(Materials, CornersTangentSetsTheNormalMapsFrame) {
  Material bumped;
  bumped.normal.texture = 0;  // the map given below
  bumped.roughness = 0.4f;
  const Texture towardsX = Solid(4, 230, 128, 190), towardsY = Solid(4, 128, 230, 190);
  const glm::vec3 grey(0.8f, 0.8f, 0.8f);
  const Scene plain = Square(bumped, grey, nullptr, &towardsX);
  Scene turned;
  turned.SetUpAxis(1);
  turned.AddTexture(plain.Textures()[0]);
  turned.AddMaterial(plain.Materials()[0]);
  for (std::size_t t = 0; t < plain.TriangleCount(); ++t) {
    Vertex corners[3];
    for (std::size_t k = 0; k < 3; ++k) {
      corners[k] = plain.Corner(3 * t + k);
      const std::int16_t alongY[4] = {0, 32767, 0, 1};
      std::copy(std::begin(alongY), std::end(alongY), corners[k].tangent);
    }
    turned.AddTriangle(corners[0], corners[1], corners[2]);
  }
  const Pixel given = Draw(turned, Studio()).Centre();
  const Pixel alongY = Draw(Square(bumped, grey, nullptr, &towardsY), Studio()).Centre();
  const Pixel alongX = Draw(plain, Studio()).Centre();
  EXPECT_NEAR(given.Sum(), alongY.Sum(), 6);
  EXPECT_GT(std::abs(given.Sum() - alongX.Sum()), 30) << given.Sum() << " " << alongX.Sum();
}

// Corner colours come through the environment's light in their hues.
TEST(Materials, VertexColoursComeThroughTheEnvironmentLight) {
  for (const glm::vec3 colour : {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)}) {
    const Pixel p = Draw(Square(Material{}, colour), Studio()).Centre();
    const int channels[3] = {p.r, p.g, p.b};
    for (int c = 0; c < 3; ++c) {
      if (colour[c] > 0.0f) {
        for (int o = 0; o < 3; ++o) {
          if (o != c) {
            EXPECT_GT(channels[c], channels[o] + 80) << c;
          }
        }
      }
    }
  }
}

// A 50% grey sRGB texture (code 128) reads back as 128 on a surface that shows it as it is: an
// unlit material's base colour, or the emission of a black surface drawn unlit.
TEST(Materials, GreyTextureOnAnUnlitOrEmissiveSurfaceReadsBackAsStored) {
  const Texture grey = Solid(4, 128, 128, 128);
  Material unlit;
  unlit.unlit = 1;
  Material glowing;
  glowing.emissive[0] = glowing.emissive[1] = glowing.emissive[2] = 1.0f;
  glowing.emission.texture = 0;  // the map given below
  Renderer::Look flat;
  flat.shading = Renderer::Shading::Unlit;
  const struct {
    const char* name;
    Scene scene;
    Renderer::Look look;
  } cases[] = {
      {"UnlitInTheStudio", Square(unlit, {1, 1, 1}, &grey), Studio()},
      {"UnlitInTheHeadlight", Square(unlit, {1, 1, 1}, &grey), Renderer::Look{}},
      {"Emissive", Square(glowing, {0, 0, 0}, nullptr, &grey), flat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Pixel p = Draw(c.scene, c.look).Centre();
    EXPECT_NEAR(p.r, 128, 2);
    EXPECT_NEAR(p.g, 128, 2);
    EXPECT_NEAR(p.b, 128, 2);
  }
}

// White lit beyond full light (exposure +1) under the neutral tone mapper is compressed
// below the top without a channel clipping, and stays white; with no tone mapping it clips.
TEST(ToneMapping, NeutralKeepsOverexposedWhiteBelowTheTopAndWhite) {
  Renderer::Look look = OnBlack();
  look.exposure = 1.0f;
  const Scene sphere = Sphere(Material{}, {1, 1, 1});
  const Frame neutral = Draw(sphere, look);
  int clipped = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Pixel p = neutral.At(x, y);
      if (p.Sum() == 0) continue;  // the background
      clipped += p.Brightest() == 255 ? 1 : 0;
      EXPECT_LE(p.Brightest() - std::min({p.r, p.g, p.b}), 6) << x << "," << y;
    }
  }
  EXPECT_EQ(clipped, 0);
  EXPECT_GT(neutral.Centre().r, 235);
  look.toneMapping = Renderer::ToneMapping::None;
  const Pixel raw = Draw(sphere, look).Centre();
  EXPECT_EQ(raw.r, 255);
  look.toneMapping = Renderer::ToneMapping::Aces;
  look.exposure = 0.0f;
  const Pixel aces = Draw(sphere, look).Centre();
  EXPECT_LT(aces.r, 255);
  EXPECT_GT(aces.r, 100);
}

// Exposure scales the light before tone mapping: one stop down darkens, one up brightens.
TEST(ToneMapping, ExposureBrightensAndDarkens) {
  const Scene sphere = Sphere(Material{}, {0.5f, 0.5f, 0.5f});
  Renderer::Look look = Studio();
  int previous = -1;
  for (const float ev : {-1.0f, 0.0f, 1.0f}) {
    look.exposure = ev;
    const int now = Draw(sphere, look).Centre().Sum();
    EXPECT_GT(now, previous + 30) << ev;
    previous = now;
  }
}

}  // namespace

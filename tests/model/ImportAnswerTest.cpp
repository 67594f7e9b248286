// The host's reading of what the importer's child sends back: nothing in it is believed beyond
// what was promised and what the host allows.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <string>

#include "model/ImportAnswer.h"

namespace {

using nuvhost::model::ImportAnswer;
using nuvhost::model::Scene;
using nuvhost::model::UpDirection;
using nuvhost::model::Vertex;

std::string Corners(const Vertex* corners, std::size_t count) {
  return std::string(reinterpret_cast<const char*>(corners), count * sizeof(Vertex));
}

std::string Indices(std::initializer_list<std::uint32_t> indices) {
  return std::string(reinterpret_cast<const char*>(std::data(indices)),
                     indices.size() * sizeof(std::uint32_t));
}

const Vertex kTriangle[3] = {
    {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {1, 0, 0}},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
};

// Corners as the answer carries them, bit for bit: a Vertex has no padding, so its bytes are its
// values, and a corner that came through changed in no bit.
bool SameCorners(const Vertex* a, const Vertex* b, std::size_t count) {
  static_assert(sizeof(Vertex) ==
                12 * sizeof(float) + 2 * sizeof(std::int32_t) + 4 * sizeof(std::int16_t));
  return std::memcmp(a, b, count * sizeof(Vertex)) ==
         0;  // NOLINT(bugprone-suspicious-memory-comparison)
}

std::string OneTriangle() {
  return ImportAnswer::SceneHeader(UpDirection(1, false), {3, 3}) + Corners(kTriangle, 3) +
         Indices({0, 1, 2});
}

std::string NotFinite() {
  Vertex corners[3];
  std::memcpy(corners, kTriangle, sizeof corners);
  corners[1].position[0] = std::nanf("");
  return ImportAnswer::SceneHeader(UpDirection(2, false), {3, 3}) + Corners(corners, 3) +
         Indices({0, 1, 2});
}

// The triangle's corners again as a point and a segment.
std::string PointAndSegment() {
  return ImportAnswer::SceneHeader(UpDirection(1, false), {0, 0, 1, 2}) + Corners(kTriangle, 3);
}

std::string Counted(std::uint64_t corners, std::uint64_t points, std::uint64_t lineEnds) {
  return ImportAnswer::SceneHeader(UpDirection(1, false), {corners, corners, points, lineEnds}) +
         Corners(kTriangle, 3);
}

constexpr std::uint64_t kLimit = 1024;  // bytes: a header and fifteen corners fit

const struct {
  const char* name;
  std::string (*bytes)();
  bool fits;          // Add() takes all of it
  bool whole;         // Read() finds an answer in it
  const char* error;  // what Read() gives, "PATH" standing for the path; "" for a scene
} cases[] = {
    {"Scene", OneTriangle, true, true, ""},
    {"ErrorNamingTheFile", [] { return ImportAnswer::Error("m.ply: cannot read the model"); }, true,
     true, "m.ply: cannot read the model"},
    {"ErrorNotNamingTheFile", [] { return ImportAnswer::Error("bad"); }, true, true, "m.ply: bad"},
    {"ErrorWithControlCharacters", [] { return ImportAnswer::Error("m.ply: a\nb\x1b[2J"); }, true,
     true, "m.ply: a b [2J"},
    {"OnlyTrianglesThatAreNotFinite", NotFinite, true, true,
     "m.ply: the model has nothing to show (no triangles, lines or points)"},
    {"Nothing", [] { return std::string(); }, true, false, ""},
    {"CutShort", [] { return OneTriangle().substr(0, 40); }, true, false, ""},
    {"MoreThanPromised", [] { return OneTriangle() + "x"; }, false, false, ""},
    {"WrongMagic", [] { return "XXXX" + OneTriangle().substr(4); }, false, false, ""},
    {"UnknownKind", [] { return OneTriangle().replace(4, 1, "\x07"); }, false, false, ""},
    {"UpAxisBeyondZ",
     [] {
       const std::int32_t axis = 3;
       return OneTriangle().replace(5, 4, reinterpret_cast<const char*>(&axis), 4);
     },
     false, false, ""},
    {"UpAxisNegative",
     [] {
       const std::int32_t axis = -1;
       return OneTriangle().replace(5, 4, reinterpret_cast<const char*>(&axis), 4);
     },
     false, false, ""},
    {"UpSenseNeitherPlusNorMinus", [] { return OneTriangle().replace(9, 1, "\x02"); }, false, false,
     ""},
    {"NoCorners", [] { return ImportAnswer::SceneHeader(UpDirection(1, false), {0}); }, false,
     false, ""},
    {"CornersNotInThrees",
     [] {
       return ImportAnswer::SceneHeader(UpDirection(1, false), {2, 2}) + Corners(kTriangle, 2) +
              Indices({0, 1});
     },
     false, false, ""},
    // A triangle that reaches beyond the vertices is left out, and nothing else is lost.
    {"IndexBeyondTheVertices",
     [] {
       return ImportAnswer::SceneHeader(UpDirection(1, false), {3, 6}) + Corners(kTriangle, 3) +
              Indices({0, 1, 3, 2, 1, 0});
     },
     true, true, ""},
    {"OnlyAnIndexBeyondTheVertices",
     [] {
       return ImportAnswer::SceneHeader(UpDirection(1, false), {3, 3}) + Corners(kTriangle, 3) +
              Indices({0, 1, 0xffffffffu});
     },
     true, true, "m.ply: the model has nothing to show (no triangles, lines or points)"},
    {"IndicesWithoutVertices",
     [] {
       return ImportAnswer::SceneHeader(UpDirection(1, false), {0, 3}) + Indices({0, 0, 0});
     },
     true, true, "m.ply: the model has nothing to show (no triangles, lines or points)"},
    // Promised beyond the limit: refused on the header, before any corner is taken.
    {"MoreCornersThanTheLimit",
     [] {
       return ImportAnswer::SceneHeader(UpDirection(1, false),
                                        {3'000'000'000ull, 3'000'000'000ull});
     },
     false, false, ""},
    {"PointAndSegment", PointAndSegment, true, true, ""},
    {"LineEndsNotInTwos", [] { return Counted(0, 2, 1); }, false, false, ""},
    // Each count alone within the limit is not enough: their sum is too.
    {"CountsTogetherBeyondTheLimit", [] { return Counted(21, 20, 0); }, false, false, ""},
    {"CountsThatWrapRound", [] { return Counted(0, 1ull << 63, 1ull << 63); }, false, false, ""},
    {"SegmentOfNoLengthOnly",
     [] {
       Vertex ends[2] = {kTriangle[0], kTriangle[0]};
       return ImportAnswer::SceneHeader(UpDirection(1, false), {0, 0, 0, 2}) + Corners(ends, 2);
     },
     true, true, "m.ply: the model has nothing to show (no triangles, lines or points)"},
    {"MessageLongerThanAllowed",
     [] {
       std::string answer = ImportAnswer::Error("m.ply: x");
       const std::uint32_t size = ImportAnswer::kMaxMessage + 1;
       std::memcpy(answer.data() + 5, &size, sizeof size);
       return answer + std::string(size, 'x');
     },
     false, false, ""},
};

class ImportAnswerRead : public ::testing::TestWithParam<int> {};

TEST_P(ImportAnswerRead, TakesOnlyWhatWasPromisedAndAllowed) {
  const auto& c = cases[GetParam()];
  const std::string bytes = c.bytes();
  ImportAnswer answer(kLimit);
  // In pieces, as the pipe gives them.
  bool fits = true;
  for (std::size_t i = 0; i < bytes.size() && fits; i += 7)
    fits = answer.Add(bytes.data() + i, std::min<std::size_t>(7, bytes.size() - i));
  EXPECT_EQ(fits, c.fits);
  Scene scene;
  scene.AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 1, 1});
  std::string error = "untouched";
  EXPECT_EQ(answer.Read("m.ply", scene, error), c.whole);
  if (!c.whole) {
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(scene.TriangleCount(), 1u);
    return;
  }
  EXPECT_EQ(error, c.error);
  if (*c.error) {
    EXPECT_EQ(scene.TriangleCount(), 1u);
  } else if (scene.TriangleCount() == 0) {
    ASSERT_EQ(scene.Points().size(), 1u);
    ASSERT_EQ(scene.LineCount(), 1u);
    EXPECT_TRUE(SameCorners(scene.Points().data(), kTriangle, 1));
    EXPECT_TRUE(SameCorners(scene.Lines().data(), kTriangle + 1, 2));
  } else {
    ASSERT_EQ(scene.TriangleCount(), 1u);
    EXPECT_EQ(scene.UpAxis(), 1);
    EXPECT_TRUE(SameCorners(scene.Vertices().data(), kTriangle, 3));
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, ImportAnswerRead,
                         ::testing::Range(0, static_cast<int>(std::size(cases))),
                         [](const auto& info) { return std::string(cases[info.param].name); });

// Each of the six up directions comes back as it was sent.
TEST(ImportAnswer, CarriesTheUpAxisAndItsSense) {
  UpDirection up(0, false);
  for (int i = 0; i < 6; ++i, up = up.Next()) {
    const std::string bytes =
        ImportAnswer::SceneHeader(up, {3, 3}) + Corners(kTriangle, 3) + Indices({0, 1, 2});
    ImportAnswer answer(kLimit);
    ASSERT_TRUE(answer.Add(bytes.data(), bytes.size()));
    Scene scene;
    std::string error;
    ASSERT_TRUE(answer.Read("m.ply", scene, error));
    EXPECT_EQ(scene.GetUp(), up) << up.Name();
  }
}

// Materials come as they are and are mended on the way in: a number out of range, a mode and a
// texture the scene does not have; more materials than a scene takes is no answer.
TEST(ImportAnswer, CarriesMaterialsMendingWhatIsWrong) {
  nuvhost::model::Material sent;
  sent.metallic = 0.5f;
  sent.roughness = std::nanf("");
  sent.opacity = 3.0f;
  sent.clearcoat = 5.0f;
  sent.transmission = std::nanf("");
  sent.ior = 0.2f;
  sent.specularColour[0] = std::numeric_limits<float>::infinity();
  sent.clearcoatRoughness = -std::numeric_limits<float>::infinity();
  sent.normal.texture = 7;
  sent.alpha = nuvhost::model::Material::kBlend;
  nuvhost::model::Material odd = sent;
  odd.alpha = 9;
  Vertex corners[3];
  std::memcpy(corners, kTriangle, sizeof corners);
  for (Vertex& v : corners) v.material = 1;
  ImportAnswer::Counts counts{3, 3};
  counts.materials = 2;
  const std::string bytes = ImportAnswer::SceneHeader(UpDirection(1, false), counts) +
                            Corners(corners, 3) + Indices({0, 1, 2}) +
                            std::string(reinterpret_cast<const char*>(&sent), sizeof sent) +
                            std::string(reinterpret_cast<const char*>(&odd), sizeof odd);
  ImportAnswer answer(kLimit + 2 * sizeof sent);
  ASSERT_TRUE(answer.Add(bytes.data(), bytes.size()));
  Scene scene;
  std::string error;
  ASSERT_TRUE(answer.Read("m.fbx", scene, error));
  ASSERT_EQ(scene.Materials().size(), 2u);
  EXPECT_EQ(scene.Corner(0).material, 1);
  const nuvhost::model::Material& first = scene.Materials()[0];
  EXPECT_FLOAT_EQ(first.metallic, 0.5f);
  EXPECT_FLOAT_EQ(first.roughness, nuvhost::model::Material{}.roughness);
  EXPECT_FLOAT_EQ(first.opacity, 1.0f);
  EXPECT_FLOAT_EQ(first.clearcoat, 1.0f);
  EXPECT_FLOAT_EQ(first.clearcoatRoughness, 0.0f);
  EXPECT_FLOAT_EQ(first.transmission, 0.0f);
  EXPECT_FLOAT_EQ(first.ior, 1.0f);
  EXPECT_FLOAT_EQ(first.specularColour[0], 1.0f);
  EXPECT_EQ(first.alpha, nuvhost::model::Material::kBlend);
  EXPECT_EQ(first.normal.texture, -1);
  EXPECT_EQ(scene.Materials()[1].alpha, nuvhost::model::Material::kOpaque);

  counts.materials = Scene::kMaxMaterials + 1;
  const std::string tooMany = ImportAnswer::SceneHeader(UpDirection(1, false), counts);
  ImportAnswer refused(std::uint64_t{1} << 30);
  refused.Add(tooMany.data(), tooMany.size());
  EXPECT_FALSE(refused.Read("m.fbx", scene, error));
}

// A textured triangle: its corners take texture `index`; the texture part of the answer holds
// the given bytes, and the warning the given text.
std::string Textured(std::int32_t index, const std::string& textures, const std::string& warning) {
  Vertex corners[3];
  std::memcpy(corners, kTriangle, sizeof corners);
  for (Vertex& v : corners) v.texture = index;
  return ImportAnswer::SceneHeader(
             UpDirection(1, false),
             {3, 3, 0, 0, textures.size(), static_cast<std::uint32_t>(warning.size())}) +
         Corners(corners, 3) + Indices({0, 1, 2}) + textures + warning;
}

std::string OnePixel() {
  nuvhost::model::Texture texture;
  texture.width = texture.height = 1;
  texture.rgba = {10, 20, 30, 255};
  return ImportAnswer::TextureBytes(texture);
}

std::string Side(std::uint32_t width, std::uint32_t height, std::size_t pixels) {
  std::string out(reinterpret_cast<const char*>(&width), 4);
  out.append(reinterpret_cast<const char*>(&height), 4);
  return out + std::string(pixels * 4, '\x7f');
}

const struct {
  const char* name;
  std::string (*bytes)();
  bool whole;
  std::size_t textures;
  int texture;  // the triangle's, after reading
  const char* warning;
} textureCases[] = {
    {"Textured", [] { return Textured(0, OnePixel(), ""); }, true, 1, 0, ""},
    {"TwoTextures", [] { return Textured(1, OnePixel() + Side(2, 1, 2), ""); }, true, 2, 1, ""},
    {"TextureTheSceneHasNot", [] { return Textured(3, OnePixel(), ""); }, true, 1, -1, ""},
    {"WithAWarning", [] { return Textured(0, OnePixel(), "a.png\nmissing"); }, true, 1, 0,
     "m.ply: a.png missing"},
    {"PixelsCutShort", [] { return Textured(0, Side(2, 2, 3), ""); }, false, 0, 0, ""},
    {"SideOfZero", [] { return Textured(0, Side(0, 1, 0), ""); }, false, 0, 0, ""},
    {"SideBeyondTheLargest", [] { return Textured(0, Side(8193, 1, 0), ""); }, false, 0, 0, ""},
    {"SideBeyondWhatWasAsked", [] { return Textured(0, Side(65, 1, 65), ""); }, false, 0, 0, ""},
    {"BytesLeftOver", [] { return Textured(0, OnePixel() + "abc", ""); }, false, 0, 0, ""},
    {"WarningLongerThanAllowed",
     [] { return Textured(0, OnePixel(), std::string(ImportAnswer::kMaxMessage + 1, 'w')); }, false,
     0, 0, ""},
};

class ImportAnswerTextures : public ::testing::TestWithParam<int> {};

TEST_P(ImportAnswerTextures, TakeWholeTexturesOnly) {
  const auto& c = textureCases[GetParam()];
  const std::string bytes = c.bytes();
  ImportAnswer answer(1 << 16, 64);
  // In pieces that split the textures' sizes and pixels.
  for (std::size_t i = 0; i < bytes.size(); i += 3)
    answer.Add(bytes.data() + i, std::min<std::size_t>(3, bytes.size() - i));
  Scene scene;
  std::string error, warning = "untouched";
  ASSERT_EQ(answer.Read("m.ply", scene, error, &warning), c.whole);
  if (!c.whole) {
    EXPECT_TRUE(scene.Empty());
    return;
  }
  EXPECT_EQ(error, "");
  EXPECT_EQ(warning, c.warning);
  ASSERT_EQ(scene.Textures().size(), c.textures);
  EXPECT_EQ(scene.Textures()[0].rgba, (std::vector<std::uint8_t>{10, 20, 30, 255}));
  ASSERT_EQ(scene.TriangleCount(), 1u);
  for (const Vertex& v : scene.Vertices()) EXPECT_EQ(v.texture, c.texture);
}

INSTANTIATE_TEST_SUITE_P(Answers, ImportAnswerTextures,
                         ::testing::Range(0, static_cast<int>(std::size(textureCases))),
                         [](const auto& info) {
                           return std::string(textureCases[info.param].name);
                         });

// The host holds a texture's pixels, then the GL's copy of them and its mipmaps: an answer whose
// textures would take the host past the limit so is refused as too large, as is one of more
// corners than the limit allows, and told apart from one that makes no sense.
TEST(ImportAnswer, RefusesWhatWouldTakeTheHostPastTheLimit) {
  const std::string textured = Textured(0, Side(16, 16, 256), "");
  const std::uint64_t pixels = 16 * 16 * 4 + 8;
  const std::uint64_t rest = textured.size() - pixels;
  const struct {
    const char* name;
    std::string bytes;
    std::uint64_t limit;
    bool fits, tooLarge;
  } limits[] = {
      {"TexturesThriceWithin", textured, rest + 3 * pixels, true, false},
      {"TexturesOnceButNotThriceWithin", textured, rest + 2 * pixels, false, true},
      {"CornersBeyond", Counted(21, 20, 0), kLimit, false, true},
      {"NoSense", "XXXX" + OneTriangle().substr(4), kLimit, false, false},
  };
  for (const auto& c : limits) {
    SCOPED_TRACE(c.name);
    ImportAnswer answer(c.limit);
    EXPECT_EQ(answer.Add(c.bytes.data(), c.bytes.size()), c.fits);
    EXPECT_EQ(answer.TooLarge(), c.tooLarge);
    Scene scene;
    std::string error;
    EXPECT_EQ(answer.Read("m.ply", scene, error), c.fits);
  }
}

}  // namespace

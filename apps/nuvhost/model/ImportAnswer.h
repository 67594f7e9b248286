#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/Scene.h"

namespace nuvhost::model {

// What the importer's child process sends back: a tag, then either a scene or one error
// message. A scene: the up axis and its sense; the numbers of the triangles' vertices and
// indices (three a triangle), of points and of segment ends, the size of the textures, that
// of a warning and the number of materials; the vertices, the indices (32 bits each), the
// points, the ends and the materials (Material, as it is) in that order; each texture as its width,
// height and RGBA pixels; the warning's text. The host believes none of the sizes in it beyond what
// it allows, and builds the scene itself from the vertices and the materials, through the checks of
// Scene's Add calls (which mend every field of a material). The vertices and the textures' pixels
// go straight into the scene's lists as they come, so that a large model is held once, not once as
// bytes and again as vertices. The textures count against the limit three times over: the host
// holds their pixels, then the GL's copy of them and of their mipmaps, a third more, beside the
// level being made.
class ImportAnswer {
 public:
  static constexpr std::uint32_t kMaxMessage = 4096;

  // How many of each kind of vertex an answer holds.
  struct Counts {
    std::uint64_t vertices = 0;  // the triangles' corners, each once
    std::uint64_t indices = 0;   // three a triangle
    std::uint64_t points = 0;
    std::uint64_t lineEnds = 0;  // two a segment
    std::uint64_t textureBytes = 0;
    std::uint32_t warningBytes = 0;  // at most kMaxMessage
    std::uint64_t materials = 0;     // at most Scene::kMaxMaterials
  };

  // The child's side: what precedes the vertices of a scene, a texture as it follows them, and
  // a whole error answer.
  static std::string SceneHeader(UpDirection up, const Counts& counts);
  static std::string TextureBytes(const Texture& texture);
  static std::string Error(const std::string& message);

  // An answer of at most maxBytes, with textures of at most maxTextureSide a side.
  explicit ImportAnswer(std::uint64_t maxBytes, int maxTextureSide = Texture::kMaxSide)
      : maxBytes_(maxBytes), maxTextureSide_(maxTextureSide) {}

  // False once more has come than the header promised or the limit allows.
  bool Add(const char* data, std::size_t size);
  // What has come, and the size the header promises (0 until it is in, or when it makes no
  // sense).
  std::uint64_t Received() const { return received_; }
  std::uint64_t Promised() const { return Expected().value_or(0); }
  // The header made sense but promised more than the limit allows.
  bool TooLarge() const { return tooLarge_; }

  // The scene (error empty, and the child's warning, if any, in warning) or the child's error,
  // one line naming path; false when what came is not a whole answer. The scene takes the
  // vertices over: a second Read finds no whole answer.
  bool Read(const std::string& path, Scene& scene, std::string& error,
            std::string* warning = nullptr);

 private:
  // The size of the header as far as its first bytes tell (that of an error with its text).
  std::size_t HeadSize() const;
  std::uint8_t Kind() const;
  Counts CountsOf() const;
  // The whole answer's size as its header tells, once the header is in; 0 for a header that
  // makes no sense.
  std::optional<std::uint64_t> Expected() const;
  // The whole answer's size as its header tells, and whether the limit allows it.
  std::optional<std::uint64_t> Size(bool& allowed) const;
  // Copies bytes that follow the header, at `offset` in the answer, to where they belong.
  void Store(std::uint64_t offset, const char* data, std::size_t size);
  // Takes what of data belongs to the textures; spoils the answer at a texture that is not
  // whole or not of a size allowed.
  void StoreTextures(const char*& data, std::size_t& size);

  std::uint64_t maxBytes_;
  int maxTextureSide_;
  std::uint64_t received_ = 0;
  // More came than was promised; or the vertices went to a scene.
  bool spoilt_ = false;
  bool tooLarge_ = false;
  std::vector<char> head_;
  std::vector<Vertex> vertices_, points_, lineEnds_;
  std::vector<std::uint32_t> indices_;
  std::vector<Material> materials_;
  std::vector<Texture> textures_;
  // Of the textures' part of the answer: how much has come, the last texture's width and
  // height while they come, and how many of its pixels' bytes are still to come.
  std::uint64_t texturesIn_ = 0;
  std::vector<char> textureHead_;
  std::uint64_t pixelsLeft_ = 0;
  // The warning.
  std::vector<char> tail_;
};

}  // namespace nuvhost::model

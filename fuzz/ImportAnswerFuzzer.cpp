// The host's reading of the import child's answer, on any bytes a broken or hostile child may
// send. The first byte chooses: even, the rest is the answer as it is; odd, a scene's header
// with small counts taken from the next bytes is sent first, then the rest as its body, so that
// the bytes reach the lists, the textures and the warning. The answer comes in pieces of a size
// the input sets, under a limit of 1 MiB. Whatever came, the host either finds no whole answer,
// or the child's error or "nothing to show" as one line naming the model, or a scene with
// something to draw, every index naming a vertex and every texture and material one the scene
// holds, with no more received than the header promised.
// fuzz-links: nuvhost_model
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/ImportAnswer.h"

namespace {

using nuvhost::model::ImportAnswer;
using nuvhost::model::Scene;
using nuvhost::model::UpDirection;

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "ImportAnswer: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 || size > 1 << 16) return 0;
  const std::size_t piece = data[1] % 97 + 1;
  std::string bytes;
  if (data[0] % 2 == 1) {
    ImportAnswer::Counts counts;
    counts.vertices = data[2] % 8;
    counts.indices = std::uint64_t{data[3]} % 4 * 3;
    counts.points = data[4] % 3;
    counts.lineEnds = std::uint64_t{data[5]} % 3 * 2;
    counts.textureBytes = data[6] % 2 == 0 ? 0 : 8 + std::uint64_t{data[6]} * 4;
    counts.warningBytes = data[7] % 16;
    counts.materials = data[7] / 16 % 3;
    bytes = ImportAnswer::SceneHeader(UpDirection(data[2] / 8 % 3, data[3] >= 128), counts);
  }
  const std::size_t from = data[0] % 2 == 1 ? 8 : 2;
  bytes.append(reinterpret_cast<const char*>(data) + from, size - from);

  ImportAnswer answer(std::uint64_t{1} << 20);
  bool accepted = true;
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    accepted = answer.Add(bytes.data() + at, std::min(piece, bytes.size() - at)) && accepted;
  Require(answer.Promised() == 0 || !accepted || answer.Received() <= answer.Promised(),
          "more taken than the header promised");

  const std::string path = "model.obj";
  Scene scene;
  std::string error, warning;
  if (!answer.Read(path, scene, error, &warning)) {
    Require(scene.Empty(), "no answer, yet a scene");
    return 0;
  }
  Require(accepted, "an answer read whole after a piece was refused");
  if (!error.empty()) {
    Require(error.rfind(path + ": ", 0) == 0, "an error that does not name the model");
    Require(error.find_first_of("\r\n") == std::string::npos, "an error of more than one line");
    Require(scene.Empty(), "an error with a scene");
    return 0;
  }
  Require(warning.empty() || warning.rfind(path + ": ", 0) == 0,
          "a warning that does not name the model");
  Require(warning.find_first_of("\r\n") == std::string::npos, "a warning of more than one line");
  Require(!scene.Empty(), "a scene with nothing to draw");
  Require(scene.Indices().size() % 3 == 0, "not whole triangles");
  for (const std::uint32_t i : scene.Indices())
    Require(i < scene.Vertices().size(), "an index beyond the vertices");
  for (const auto* list : {&scene.Vertices(), &scene.Points(), &scene.Lines()}) {
    for (const auto& v : *list) {
      Require(v.texture >= -1 && v.texture < static_cast<int>(scene.Textures().size()),
              "a texture the scene has not");
      Require(v.material >= -1 && v.material < static_cast<int>(scene.Materials().size()),
              "a material the scene has not");
    }
  }
  for (const auto& t : scene.Textures())
    Require(t.width >= 1 && t.height >= 1 &&
                t.rgba.size() == static_cast<std::size_t>(t.width) * t.height * 4,
            "a texture whose pixels do not fill it");
  // A second read finds no answer: the scene took the lists.
  Scene again;
  Require(!answer.Read(path, again, error), "an answer read twice");
  return 0;
}

/*
 * Recognises model files by extension, against one constant table, and steps from a model to its
 * neighbour in the same folder. Neighbour lists the folder afresh on each call, keeps the regular
 * files that IsModelName accepts, sorts their names and finds its place by binary search. No state
 * lasts between calls, so files added or removed meanwhile are taken into account.
 */
#include "core/ModelFormats.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace nuvhost {

namespace {

// The formats the importer reads that people keep models in; the rest of what it reads (game
// and tool formats of its own) still opens when named on the command line or dropped.
constexpr std::array<ModelFormats::Format, 9> kFormats{{
    {".gltf", "model/gltf+json", "glTF"},
    {".glb", "model/gltf-binary", "GLB"},
    {".obj", "model/obj", "OBJ"},
    {".stl", "model/stl", "STL"},
    {".ply", "model/x-ply", "PLY"},
    {".3mf", "model/3mf", "3MF"},
    {".dae", "model/vnd.collada+xml", "COLLADA"},
    {".fbx", "application/x-fbx", "FBX"},
    {".3ds", "image/x-3ds", "3DS"},
}};

std::string Lower(std::string text) {
  // The unsigned char parameter matters: a byte above 127 passed to tolower as a negative char
  // would be undefined behaviour.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::span<const ModelFormats::Format> ModelFormats::All() {
  return kFormats;
}

bool ModelFormats::IsModelName(const std::string& path) {
  const std::string extension = Lower(std::filesystem::path(path).extension().string());
  return std::any_of(kFormats.begin(), kFormats.end(),
                     [&](const Format& format) { return extension == format.extension; });
}

std::string ModelFormats::Neighbour(const std::string& path, int step) {
  namespace fs = std::filesystem;
  const fs::path file(path);
  fs::path folder = file.parent_path();
  // A bare file name has an empty parent path, which cannot be opened as a folder; the answer then
  // starts with "./".
  if (folder.empty()) folder = ".";
  std::vector<fs::path> models;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    if (IsModelName(it->path().filename().string()) && it->is_regular_file(kind))
      models.push_back(it->path().filename());
  }
  // Reached with an error when the folder could not be opened or a step through it failed; a
  // partial list is dropped, not searched.
  if (error) return {};
  std::sort(models.begin(), models.end());
  const fs::path name = file.filename();
  // Where the file is, or would be, among them.
  const auto at = std::lower_bound(models.begin(), models.end(), name);
  const bool present = at != models.end() && *at == name;
  if (models.size() <= (present ? 1u : 0u)) return {};
  const auto count = static_cast<std::ptrdiff_t>(models.size());
  std::ptrdiff_t index = at - models.begin();
  // With three models, stepping on from index 2 gives (2 + 1) % 3 = 0, and back from index 0 gives
  // (0 - 1 + 3) % 3 = 2; adding count keeps the remainder from going negative. When the file is
  // gone, index already points at its successor, so a forward step adds nothing and only wraps the
  // end position to 0.
  if (step > 0)
    index = present ? (index + 1) % count : index % count;
  else
    index = (index - 1 + count) % count;
  return (folder / models[static_cast<std::size_t>(index)]).string();
}

}  // namespace nuvhost

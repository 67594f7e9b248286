#include "record/BatchNames.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

namespace nuvhost {

namespace {

std::string StemOf(const std::string& model) {
  // Leading dots go before the extension is found: an output named after a dot-file would be
  // hidden (.obj: obj, not .obj.gif), and ..obj is taken as obj, not as "." and an extension.
  std::string name = std::filesystem::path(model).filename().string();
  name.erase(0, name.find_first_not_of('.'));
  std::string stem = std::filesystem::path(name).stem().string();
  if (stem.empty()) return "model";
  if (stem.size() > BatchNames::kMaxStem) {
    std::size_t end = BatchNames::kMaxStem;
    // Cut between UTF-8 characters, never inside one.
    while (end > 0 && (static_cast<unsigned char>(stem[end]) & 0xc0u) == 0x80u) --end;
    stem.resize(end);
  }
  for (char& c : stem)
    if (static_cast<unsigned char>(c) < 0x20u || c == 0x7f) c = '_';
  return stem;
}

std::string Folded(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

}  // namespace

std::vector<std::string> BatchNames::Of(const std::vector<std::string>& models) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (const std::string& model : models) {
    const std::string stem = StemOf(model);
    std::string name = stem;
    // Numbered names are checked too: x, x-2, x gives x, x-2, x-3.
    for (int copy = 2; taken.contains(Folded(name)); ++copy)
      name = stem + "-" + std::to_string(copy);
    taken.insert(Folded(name));
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace nuvhost

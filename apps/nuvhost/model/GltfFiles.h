#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "model/TinyGltf.h"

namespace nuvhost::model {

// The files a glTF model is made of, read from its own folder alone: the model, and the buffers
// and images its URIs name beside it or below. A URI that is absolute, that climbs with "..", or
// that leads out of the folder through a link is refused, as is anything but a regular file. No
// process, device or other program is involved, so that the same reading serves where there is
// only a file system.
class GltfFiles {
 public:
  explicit GltfFiles(const std::string& modelPath);

  // The model file's bytes; false with the reason.
  bool ReadModel(std::vector<unsigned char>& bytes, std::string& reason) const;
  // A file named by a URI (percent-escapes decoded), relative to the model's folder; false with
  // the reason.
  bool Read(const std::string& uri, std::vector<unsigned char>& bytes, std::string& reason) const;
  // tinygltf's file access, through this object (which must outlive the loading).
  tinygltf::FsCallbacks Callbacks() const;

  // The first file tinygltf asked for that was refused, with the reason ("../x.bin (a path
  // outside the model's folder)"), or empty: tinygltf itself says only that it found nothing.
  const std::string& Refused() const { return refused_; }

  // A URI's percent-escapes decoded.
  static std::string Unescape(const std::string& uri);
  // A name from the file as a message shows it, on the message's one line: cut short after 200
  // bytes (a data URI holds a whole buffer) between UTF-8 characters, its line ends escaped.
  static std::string Shown(const std::string& name);

 private:
  // The file a name inside the folder stands for, or empty with the reason.
  std::filesystem::path Resolve(const std::string& name, std::string& reason) const;
  static bool ReadFile(const std::filesystem::path& file, std::vector<unsigned char>& bytes,
                       std::string& reason);

  std::filesystem::path model_;
  std::filesystem::path folder_;  // canonical, or empty when it cannot be found
  mutable std::string refused_;
};

}  // namespace nuvhost::model

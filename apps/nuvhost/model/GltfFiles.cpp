/*
 * Reads a model file and the files it names, keeping those names inside the model's folder. The
 * constructor fixes the canonical folder, and a named file then passes through Resolve, which
 * settles the path, and ReadFile, which loads it. tinygltf reaches the same path through
 * Callbacks, with this object as the user data. Failures come back as false or an empty path with
 * a reason, and the first name refused to tinygltf's existence check is kept for a later message.
 */
#include "model/GltfFiles.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace nuvhost::model {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether one path lies inside a folder (both canonical).
bool Inside(const std::filesystem::path& file, const std::filesystem::path& folder) {
  // Compares whole path components rather than characters, so /a/bc does not count as inside /a/b.
  auto f = file.begin();
  for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
    if (d->empty()) continue;  // a folder's trailing separator
    if (f == file.end() || *f != *d) return false;
  }
  // The folder itself is not inside itself: at least one more component must remain.
  return f != file.end();
}

}  // namespace

// Nothing throws for a folder that cannot be found. It is left empty, and Resolve then refuses
// whatever name it is given. Making the path absolute first gives a bare file name the current
// directory as its parent.
GltfFiles::GltfFiles(const std::string& modelPath) : model_(modelPath) {
  std::error_code failed;
  folder_ =
      std::filesystem::canonical(std::filesystem::absolute(model_, failed).parent_path(), failed);
  if (failed) folder_.clear();
}

std::string GltfFiles::Unescape(const std::string& uri) {
  std::string out;
  out.reserve(uri.size());
  for (std::size_t i = 0; i < uri.size(); ++i) {
    // An escape needs both digits present, so "a%2" keeps its percent sign as it stands.
    const int high = uri[i] == '%' && i + 2 < uri.size() ? HexValue(uri[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(uri[i + 2]) : -1;
    if (low >= 0) {
      // "%20" gives 2 * 16 + 0 = 32, a space. The digits are then skipped and the result is not
      // scanned again, so "%2541" becomes "%41" and no further.
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += uri[i];
    }
  }
  return out;
}

std::string GltfFiles::Shown(const std::string& name) {
  constexpr std::size_t kMost = 200;
  std::size_t cut = std::min(name.size(), kMost);
  // Steps back while the first byte left out is a UTF-8 continuation byte. A two-byte character at
  // 199 and 200 moves the cut from 200 to 199 and is dropped whole.
  while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80)
    --cut;
  std::string shown;
  for (std::size_t i = 0; i < cut; ++i) {
    if (name[i] == '\n')
      shown += "\\x0a";
    else if (name[i] == '\r')
      shown += "\\r";
    else
      shown += name[i];
  }
  return cut < name.size() ? shown + "..." : shown;
}

std::filesystem::path GltfFiles::Resolve(const std::string& name, std::string& reason) const {
  std::string relative = name;
  // tinygltf looks in "." after the folder it is given (none here): the same folder.
  while (relative.rfind("./", 0) == 0) relative.erase(0, 2);
  // Also reached by a name made of nothing but "./", which the loop above empties.
  if (relative.empty()) {
    reason = "no file named";
    return {};
  }
  // File system calls end a name at a NUL, so the file opened could differ from the name checked.
  if (relative.find('\0') != std::string::npos) {
    reason = "a file name with a NUL in it";
    return {};
  }
  const std::filesystem::path path(relative);
  // Leading backslashes and drive letters are tested by hand because a POSIX path does not treat
  // them as absolute. A relative name with a colon as its second character is refused too.
  if (path.is_absolute() || relative[0] == '/' || relative[0] == '\\' ||
      (relative.size() > 1 && relative[1] == ':')) {
    reason = "an absolute path, outside the model's folder";
    return {};
  }
  // Whole components are compared, so a name such as "a..b.bin" passes.
  for (const auto& part : path) {
    if (part == "..") {
      reason = "a path outside the model's folder";
      return {};
    }
  }
  if (folder_.empty()) {
    reason = "the model's folder cannot be found";
    return {};
  }
  std::error_code failed;
  // Follows links and requires the file to exist, which makes the component comparison in Inside
  // meaningful.
  std::filesystem::path file = std::filesystem::canonical(folder_ / path, failed);
  if (failed) {
    reason = "no such file";
    return {};
  }
  // A link may lead anywhere: only what ends inside the folder is read.
  if (!Inside(file, folder_)) {
    reason = "a link out of the model's folder";
    return {};
  }
  return file;
}

bool GltfFiles::ReadFile(const std::filesystem::path& file, std::vector<unsigned char>& bytes,
                         std::string& reason) {
  std::error_code failed;
  // A FIFO or a device would block the reading or act on the device.
  if (!std::filesystem::is_regular_file(file, failed)) {
    reason = "not a regular file";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    reason = "cannot open the file";
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  // tellg gives -1 when the stream cannot be positioned, so this must come before the cast to an
  // unsigned size.
  if (size < 0) {
    reason = "cannot read the file";
    return false;
  }
  bytes.resize(static_cast<std::size_t>(size));
  // An empty file succeeds without a read. A short read fails, leaving `bytes` already resized, so
  // its content counts only when the result is true.
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    reason = "cannot read the file";
    return false;
  }
  return true;
}

// The model's own path skips Resolve: it comes from whoever made this object, not from the file's
// content.
bool GltfFiles::ReadModel(std::vector<unsigned char>& bytes, std::string& reason) const {
  return ReadFile(model_, bytes, reason);
}

bool GltfFiles::Read(const std::string& uri, std::vector<unsigned char>& bytes,
                     std::string& reason) const {
  const std::filesystem::path file = Resolve(uri, reason);
  return !file.empty() && ReadFile(file, bytes, reason);
}

tinygltf::FsCallbacks GltfFiles::Callbacks() const {
  tinygltf::FsCallbacks callbacks{};
  callbacks.FileExists = [](const std::string& name, void* files) {
    const auto* self = static_cast<const GltfFiles*>(files);
    std::string reason;
    const bool found = !self->Resolve(name, reason).empty();
    // Only the first refusal is kept, as later ones must not overwrite it. The field is mutable
    // because the callbacks see a const object.
    if (!found && self->refused_.empty()) self->refused_ = Shown(name) + " (" + reason + ")";
    return found;
  };
  // The name goes back unchanged, so no home directory or variable is expanded ahead of Resolve.
  callbacks.ExpandFilePath = [](const std::string& name, void*) { return name; };
  callbacks.ReadWholeFile = [](std::vector<unsigned char>* bytes, std::string* error,
                               const std::string& name, void* files) {
    std::string reason;
    // Resolves the name afresh instead of relying on an earlier FileExists call.
    const bool read = static_cast<const GltfFiles*>(files)->Read(name, *bytes, reason);
    if (!read && error != nullptr) *error = reason;
    return read;
  };
  // Nothing is written.
  callbacks.WriteWholeFile = [](std::string* error, const std::string&,
                                const std::vector<unsigned char>&, void*) {
    if (error != nullptr) *error = "not written";
    return false;
  };
  // The cast is there because user_data is a plain void pointer; the callbacks turn it back into a
  // const object.
  callbacks.user_data = const_cast<GltfFiles*>(this);
  return callbacks;
}

}  // namespace nuvhost::model

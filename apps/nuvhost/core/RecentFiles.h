#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace nuvhost {

// The models opened last, newest first, kept in a file of the user's state folder
// ($XDG_STATE_HOME/nuvhost/recent-models): one absolute path a line. The file is written whole
// under a temporary name and then takes its place, readable by its owner only, so that a reader
// never sees half of it; what it holds is taken as untrusted (only a regular file is read; lines
// that are no absolute path, beyond kMost or past kMostBytes are left out).
class RecentFiles {
 public:
  static constexpr std::size_t kMost = 10;
  static constexpr std::size_t kMostBytes = std::size_t{64} * 1024;

  // The file in the state folder; empty when there is none (no $HOME).
  static std::string DefaultPath();

  explicit RecentFiles(std::string path) : path_(std::move(path)) {}

  std::vector<std::string> Read() const;
  // Puts `model` (made absolute) first; false, with the reason, when the file cannot be
  // written. A path holding a line break is not kept (a line could not hold it).
  bool Add(const std::string& model, std::string& reason) const;

 private:
  std::string path_;
};

}  // namespace nuvhost

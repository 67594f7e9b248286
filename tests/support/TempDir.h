#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace nuvtestsupport {

// A new empty folder of a test's, benchmark's or fuzz harness's own in the temporary directory
// ($TMPDIR, else /tmp), removed with all it holds when the object goes or makes another, so
// that runs side by side never share or leave files.
class TempDir {
 public:
  TempDir() = default;
  ~TempDir() { Remove(); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Makes `<prefix>-XXXXXX`; false, with Error() saying why, when it cannot.
  bool Make(std::string_view prefix) {
    Remove();
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) {
      const char* named = getenv("TMPDIR");
      error_ = std::string("no temporary directory") + (named ? " " + std::string(named) : "") +
               ": " + ec.message();
      return false;
    }
    std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
      error_ = pattern + ": cannot make the folder: " + std::strerror(errno);
      return false;
    }
    path_ = std::move(pattern);
    error_.clear();
    return true;
  }

  void Remove() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    path_.clear();
  }

  // Empty until made.
  const std::string& Path() const { return path_; }
  std::string PathOf(std::string_view name) const { return path_ + "/" + std::string(name); }
  const std::string& Error() const { return error_; }

 private:
  std::string path_;
  std::string error_;
};

}  // namespace nuvtestsupport

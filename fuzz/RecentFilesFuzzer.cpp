// The window's list of recent models on any bytes, as the file a damaged disc or another
// program may leave: read, at most the list's length of distinct absolute paths come back, none
// holding a NUL or a line break; a model then added comes first, followed by what was read, in
// its order, and the file written reads back as that list.
// fuzz-links: nuvhost_core
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "core/RecentFiles.h"

namespace {

using nuvhost::RecentFiles;

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "RecentFiles: %s\n", what);
  std::abort();
}

const std::string& Folder() {
  static nuvtestsupport::TempDir folder;
  static const std::string path = [] {
    Require(folder.Make("recent-files-fuzz"), "no folder to write the input to");
    return folder.Path();
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > RecentFiles::kMostBytes + 4096) return 0;
  const std::string path = Folder() + "/recent-models";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Require(out.good(), "cannot write the input");
  }
  const RecentFiles recent(path);
  const std::vector<std::string> read = recent.Read();
  Require(read.size() <= RecentFiles::kMost, "more models than the list keeps");
  for (std::size_t i = 0; i < read.size(); ++i) {
    Require(!read[i].empty() && read[i][0] == '/', "a path that is not absolute");
    Require(read[i].find_first_of(std::string("\n\0", 2)) == std::string::npos,
            "a path holding a line break or a NUL");
    Require(std::find(read.begin(), read.begin() + static_cast<long>(i), read[i]) ==
                read.begin() + static_cast<long>(i),
            "a path twice");
  }
  const std::string model = Folder() + "/model.obj";
  std::string reason;
  Require(recent.Add(model, reason), "the list could not be written");
  std::vector<std::string> expected{model};
  for (const std::string& line : read)
    if (line != model && expected.size() < RecentFiles::kMost) expected.push_back(line);
  Require(recent.Read() == expected, "the list written does not read back");
  return 0;
}

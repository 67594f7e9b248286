#pragma once

// What the harnesses of readers that take files share: a folder of the process's own, and the
// input written there whole before each run.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "TempDir.h"

namespace nuvfuzz {

// Ends the run, so that the fuzzer keeps the input that broke a promise.
[[noreturn]] inline void Fail(const char* harness, const char* what) {
  std::fprintf(stderr, "%s: %s\n", harness, what);
  std::abort();
}

// Made at the first call, removed at the end of the process; a harness puts its fixed files in
// it once.
inline const std::string& ScratchFolder(const char* name) {
  static nuvtestsupport::TempDir folder;
  static const std::string path = [name] {
    if (!folder.Make(name)) Fail(name, "no folder to write the input to");
    return folder.Path();
  }();
  return path;
}

inline void WriteFile(const std::string& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out.good()) Fail(path.c_str(), "cannot write the input");
}

}  // namespace nuvfuzz

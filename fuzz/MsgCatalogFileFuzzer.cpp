// Message catalogue files: the input is written as the English catalogue of a resource folder
// of the fuzzer's own, then each key it seems to name is looked up through BuildMessage, with
// parameters, as the module looks up its texts.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "HostPlatform/catalog/NUVMsgCatalogFile.h"
#include "HostPlatform/catalog/NUVMsgCatalogHost.h"
#include "NUVMsgCatalog.h"
#include "TempDir.h"

namespace {

const char* const kCatalog = "FuzzCatalog";
std::string resourceFolder;
std::string catalogPath;

void Require(bool holds, const char* what, const std::string& detail) {
  if (holds) return;
  std::fprintf(stderr, "MsgCatalogFile: %s %s\n", what, detail.c_str());
  std::abort();
}

// The keys the lines of `content` start with, as far as key characters go.
std::vector<std::string> KeysNamed(const std::string& content) {
  std::vector<std::string> keys;
  std::istringstream lines(content);
  for (std::string line; std::getline(lines, line) && keys.size() < 64;) {
    size_t i = line.find_first_not_of(" \t\r");
    std::string key;
    for (; i < line.size(); ++i) {
      const char c = line[i];
      const bool keyChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
      if (!keyChar) break;
      key.push_back(c);
    }
    if (!key.empty()) keys.push_back(key);
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Removed at exit.
  static nuvtestsupport::TempDir folder;
  Require(folder.Make("nuvfuzz-msg"), "no resource folder:", folder.Error());
  resourceFolder = folder.Path();
  std::filesystem::create_directories(resourceFolder + "/msg/en");
  catalogPath = NUVMsgCatalogHost::FilePath(resourceFolder, "en", kCatalog);
  NUVMsgCatalogHost::SetResourceDirectories({resourceFolder});
  NUVMsgCatalogHost::SetLanguage("en");
  // Every damaged line is reported; the fuzzer needs none of it.
  std::cerr.rdbuf(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string content(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(catalogPath, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  NUVMsgCatalogHost::ClearCache();

  const NUVMsgCatalogFile parsed = NUVMsgCatalogFile::Parse(catalogPath, content);
  const NUVUnicodeString parameters[2] = {"first", "second"};
  for (const std::string& key : KeysNamed(content)) {
    const std::string* text = parsed.Find(key);
    const NUVUnicodeString built =
        NUVMsgCatalog::BuildMessage(kCatalog, key.c_str(), parameters, 2, "(default)", nullptr);
    const NUVUnicodeString plain =
        NUVMsgCatalog::BuildMessage(kCatalog, key.c_str(), nullptr, 0, "(default)", nullptr);
    // The file read through the catalogue says what the parser says.
    if (!text) {
      Require(plain == "(default)", "a key the parser refused was found:", key);
    } else {
      Require(plain == NUVUnicodeString(NUVString(text->c_str(), static_cast<int>(text->size()))),
              "a text that differs from the parsed one, for the key", key);
    }
    (void)built;
  }
  return 0;
}

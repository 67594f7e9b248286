#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "HostApplication.h"
#include "TempDir.h"
#include "core/CommandLine.h"

namespace nuvhost {

// A scratch folder per test, removed afterwards, with a settings folder, and the command lines of
// nuvhost run in this process on the module as built.
class PlayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.Make("nuvhost_play")) << temp_.Error();
    dir_ = temp_.Path();
    std::filesystem::create_directories(dir_ / "settings");
  }
  void TearDown() override { temp_.Remove(); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  std::string SettingsDir() const { return PathOf("settings"); }

  std::string Write(const std::string& name, const std::string& content) const {
    std::string path = PathOf(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::string Read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // An invocation of `words` (a command and its options) with this test's settings and the
  // module as built.
  Invocation Parse(std::vector<std::string> words) const {
    words.insert(words.end(), {"--settings-dir", SettingsDir(), "--modules", NUVHOST_MODULE_DIR});
    return CommandLine::Parse(words);
  }

  // Runs nuvhost with `words` (and this test's settings and module); standard error in `err`.
  int Run(std::vector<std::string> words, std::string* err = nullptr) const {
    words.insert(words.end(), {"--settings-dir", SettingsDir(), "--modules", NUVHOST_MODULE_DIR});
    testing::internal::CaptureStderr();
    const int status = HostApplication::Run(words);
    const std::string captured = testing::internal::GetCapturedStderr();
    if (err) *err = captured;
    return status;
  }

  nuvtestsupport::TempDir temp_;
  std::filesystem::path dir_;
};

// What a GIF file holds, as a viewer reads it.
struct GifInfo {
  bool ok = false;
  int width = 0;
  int height = 0;
  std::vector<int> delays;  // centiseconds, one per frame
  int loopCount = -1;       // from the looping extension; -1 without one, 0 for ever
};

inline GifInfo ReadGif(const std::string& path) {
  GifInfo info;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return info;
  if (DGifSlurp(gif) == GIF_OK) {
    info.ok = true;
    info.width = gif->SWidth;
    info.height = gif->SHeight;
    for (int i = 0; i < gif->ImageCount; ++i) {
      GraphicsControlBlock control;
      info.delays.push_back(DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK ? control.DelayTime
                                                                                : -1);
    }
    // The looping extension comes before the first image: NETSCAPE2.0, then sub-block 1 with
    // the count.
    if (gif->ImageCount > 0) {
      const SavedImage& first = gif->SavedImages[0];
      for (int b = 0; b + 1 < first.ExtensionBlockCount; ++b) {
        const ExtensionBlock& block = first.ExtensionBlocks[b];
        const ExtensionBlock& next = first.ExtensionBlocks[b + 1];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3 &&
            next.Bytes[0] == 1)
          info.loopCount = next.Bytes[1] | (next.Bytes[2] << 8);
      }
    }
  }
  DGifCloseFile(gif, &error);
  return info;
}

// A PNG file as RGBA, top row first; empty when it cannot be read.
struct Png {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

inline Png ReadPng(const std::string& path) {
  Png png;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return png;
  image.format = PNG_FORMAT_RGBA;
  png.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, png.rgba.data(), 0, nullptr)) return {};
  png.width = static_cast<int>(image.width);
  png.height = static_cast<int>(image.height);
  return png;
}

}  // namespace nuvhost

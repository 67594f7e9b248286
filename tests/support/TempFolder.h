#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TempDir.h"

// A fresh folder per test, removed afterwards, with a helper to write files into it.
class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Make("nuv-test")) << dir_.Error();
    folder_ = dir_.Path();
  }
  void TearDown() override { dir_.Remove(); }

  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

  std::string Write(const std::string& name, const std::string& content) {
    std::string path = PathOf(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  std::filesystem::path folder_;

 private:
  nuvtestsupport::TempDir dir_;
};

// A module file that is not whole - cut short, zeros, not a library at all - is refused by the
// nuvhost program with one line naming it and status 1, before the loader maps it (a cut file
// mapped is SIGBUS, status 135, and nothing said).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempDir.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ModuleCase {
  const char* name;
  // The module file's content, made from the module as built.
  std::string (*make)(const std::string& module);
  int status;
  const char* error;  // standard error starts so, after "nuvhost: PATH: "
};

const ModuleCase moduleCases[] = {
    {"Whole", [](const std::string& module) { return module; }, 0, ""},
    // Past the program headers, within the first page of the first segment and well short of
    // its end: mapped, it faults at once.
    {"CutInItsFirstSegment", [](const std::string& module) { return module.substr(0, 4097); }, 1,
     "the module file is damaged (truncated: segment 1 of "},
    {"CutByItsLastByte",
     [](const std::string& module) { return module.substr(0, module.size() - 1); }, 1,
     "the module file is damaged (truncated: the section headers end at byte "},
    {"CutInItsProgramHeaders", [](const std::string& module) { return module.substr(0, 100); }, 1,
     "the module file is damaged (truncated: the program headers end at byte "},
    {"CutInItsElfHeader", [](const std::string& module) { return module.substr(0, 40); }, 1,
     "the module file is damaged (truncated: the ELF header ends at byte 64, the file at byte "
     "40)\n"},
    {"Zeros", [](const std::string& module) { return std::string(module.size(), '\0'); }, 1,
     "the module file is damaged (not an ELF file)\n"},
    {"NotALibrary",
     [](const std::string&) { return std::string("#!/bin/sh\necho not a library\n"); }, 1,
     "the module file is damaged (not an ELF file)\n"},
    {"Empty", [](const std::string&) { return std::string(); }, 1,
     "the module file is damaged (not an ELF file)\n"},
    {"OfTheOtherClass",
     [](const std::string& module) {
       std::string other = module;
       other[4] = 1;  // ELFCLASS32
       return other;
     },
     1, "the module file is not for this host (a 32-bit ELF file, and this host is 64-bit)\n"},
};

class ModuleFile : public testing::TestWithParam<ModuleCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.Make("nuvhost-module")) << temp_.Error();
    dir_ = temp_.Path();
  }
  void TearDown() override { temp_.Remove(); }

  // Runs nuvhost with `args`, its output into the folder's stdout and stderr; its exit status,
  // 128 + N for an end by signal N.
  int Run(const std::vector<std::string>& args) {
    std::vector<std::string> words{NUVHOST_PROGRAM};
    words.insert(words.end(), args.begin(), args.end());
    return nuvhost::WaitChild(nuvhost::StartChild(words, dir_ + "/stdout", dir_ + "/stderr"));
  }

  nuvtestsupport::TempDir temp_;
  std::string dir_;
};

TEST_P(ModuleFile, IsRefusedNamedUnlessWhole) {
  const ModuleCase& c = GetParam();
  if (sizeof(void*) != 8 && std::string(c.name) == "OfTheOtherClass")
    GTEST_SKIP() << "the case is written for a 64-bit host";
  const std::string module = Read(std::string(NUVHOST_MODULE_DIR) + "/libNUVRbaTurntable.so");
  ASSERT_GT(module.size(), 4097u);
  const std::string modules = dir_ + "/modules";
  std::filesystem::create_directory(modules);
  const std::string path = modules + "/libNUVRbaTurntable.so";
  std::ofstream(path, std::ios::binary) << c.make(module);
  std::filesystem::create_directory(dir_ + "/settings");

  const int status = Run({"script", "/dev/null", "--modules", modules, "--settings-dir",
                          dir_ + "/settings", "--log", dir_ + "/log.jsonl"});
  EXPECT_EQ(status, c.status);
  const std::string err = Read(dir_ + "/stderr");
  if (c.status == 0) {
    EXPECT_EQ(err, "");
  } else {
    const std::string expected = "nuvhost: " + path + ": " + c.error;
    EXPECT_EQ(err.substr(0, expected.size()), expected) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ModuleFile, testing::ValuesIn(moduleCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Runs of the nuvhost program whose settings cannot be loaded or saved, or are damaged: each
// problem is one "nuvhost: " line on standard error at the end of the run, the log's `saved`
// line of a failed save carries the error, and a failure makes the run exit 1.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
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

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct RunCase {
  const char* name;
  // Prepares the scratch folder `dir`; answers the --settings-dir to give.
  std::function<std::string(const std::string& dir)> setup;
  const char* script;
  int status;
  // Each line of standard error begins so; @DIR@ stands for the scratch folder.
  std::vector<std::string> errors;
  const char* savedError;  // the `error` of the log's saved line, or null for none
};

const char kSettings[] = "/settings/RenderingOptionsSettings.toml";

std::string Settings(const std::string& dir) {
  std::filesystem::create_directory(dir + "/settings");
  return dir + "/settings";
}

const RunCase runCases[] = {
    {"SoundSettings", Settings, "Init object\nInit path\n", 0, {}, nullptr},
    {"FolderInPlaceOfTheFile",
     [](const std::string& dir) {
       std::filesystem::create_directories(dir + kSettings);
       return dir + "/settings";
     },
     "Init object\nInit path\n",
     1,
     {"nuvhost: @DIR@/settings/RenderingOptionsSettings.toml: not a regular file but a "
      "directory\n"},
     "@DIR@/settings/RenderingOptionsSettings.toml: not a regular file but a directory"},
    {"FifoInPlaceOfTheFile",
     [](const std::string& dir) {
       Settings(dir);
       mkfifo((dir + kSettings).c_str(), 0644);
       return dir + "/settings";
     },
     "Init object\nInit path\n",
     1,
     {"nuvhost: @DIR@/settings/RenderingOptionsSettings.toml: not a regular file but a FIFO\n"},
     "@DIR@/settings/RenderingOptionsSettings.toml: not a regular file but a FIFO"},
    {"SettingsDirectoryIsAFile",
     [](const std::string& dir) {
       Write(dir + "/file", "");
       return dir + "/file";
     },
     "Init object\nInit path\n",
     1,
     {"nuvhost: @DIR@/file: the settings directory is not a directory: settings are neither "
      "read nor saved\n"},
     "@DIR@/file: the settings directory is not a directory: settings are neither read nor "
     "saved"},
    // Damage is told, and the run goes on with what the file kept.
    {"DamagedFileIsToldAndTheRunSucceeds",
     [](const std::string& dir) {
       Write(Settings(dir) + "/RenderingOptionsSettings.toml",
             "TurntableAngleValue = 90\nbroken =\n");
       return dir + "/settings";
     },
     "Init object\nInit path\n",
     0,
     {"nuvhost: @DIR@/settings/RenderingOptionsSettings.toml:2:"},
     nullptr},
    // A script error keeps its status; the settings failure is told before it.
    {"ScriptErrorAfterAFailedLoad",
     [](const std::string& dir) {
       std::filesystem::create_directories(dir + kSettings);
       return dir + "/settings";
     },
     "Init object\nPaly\n",
     2,
     {"nuvhost: @DIR@/settings/RenderingOptionsSettings.toml: not a regular file but a "
      "directory\n",
      "nuvhost: @DIR@/script.nuv: line 2: unknown command 'Paly'\n"},
     "@DIR@/settings/RenderingOptionsSettings.toml: not a regular file but a directory"},
};

std::string Expand(std::string text, const std::string& dir) {
  for (size_t at; (at = text.find("@DIR@")) != std::string::npos;) text.replace(at, 5, dir);
  return text;
}

class SettingsRun : public testing::TestWithParam<RunCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.Make("nuvhost-settings")) << temp_.Error();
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

TEST_P(SettingsRun, ToldAtTheEndAndFailedSavesFailTheRun) {
  const RunCase& c = GetParam();
  const std::string settingsDir = c.setup(dir_);
  Write(dir_ + "/script.nuv", c.script);
  const int status = Run({"script", dir_ + "/script.nuv", "--settings-dir", settingsDir,
                          "--modules", NUVHOST_MODULE_DIR, "--log", dir_ + "/log.jsonl"});
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(Read(dir_ + "/stdout"), "");

  std::vector<std::string> errors;
  std::istringstream in(Read(dir_ + "/stderr"));
  for (std::string line; std::getline(in, line);) errors.push_back(line + "\n");
  ASSERT_EQ(errors.size(), c.errors.size()) << Read(dir_ + "/stderr");
  for (size_t i = 0; i < errors.size(); ++i)
    EXPECT_EQ(errors[i].rfind(Expand(c.errors[i], dir_), 0), 0u) << errors[i];

  std::string saved;
  std::istringstream log(Read(dir_ + "/log.jsonl"));
  for (std::string line; std::getline(log, line);)
    if (line.find("\"saved\":") != std::string::npos) saved = line;
  ASSERT_FALSE(saved.empty()) << Read(dir_ + "/log.jsonl");
  if (c.savedError) {
    EXPECT_EQ(saved.substr(saved.rfind("},") + 2),
              "\"error\":\"" + Expand(c.savedError, dir_) + "\"}");
  } else {
    EXPECT_EQ(saved.find("\"error\""), std::string::npos) << saved;
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsRun, testing::ValuesIn(runCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

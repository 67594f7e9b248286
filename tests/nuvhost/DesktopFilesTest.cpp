// What the window keeps and writes in the desktop's folders, and the desktop entry that makes
// nuvhost the viewer a file manager offers for models.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "core/CommandLine.h"
#include "core/DesktopFolders.h"
#include "core/ModelFormats.h"
#include "core/RecentFiles.h"

namespace nuvhost {
namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The value of `key` in the desktop entry's main group.
std::string EntryValue(const std::string& key) {
  std::istringstream in(Read(NUVHOST_DESKTOP_ENTRY));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return {};
}

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool OnPath(const std::string& program) {
  return Shell("command -v " + program + " >/dev/null 2>&1") == 0;
}

TEST(DesktopEntry, PassesDesktopFileValidate) {
  if (!OnPath("desktop-file-validate"))
    GTEST_SKIP() << "desktop-file-validate is missing (scripts/setup installs it)";
  const std::string out = ::testing::TempDir() + "desktop-file-validate.out";
  EXPECT_EQ(
      Shell("desktop-file-validate " + std::string(NUVHOST_DESKTOP_ENTRY) + " >" + out + " 2>&1"),
      0);
  // Hints and warnings too: a valid entry that the menus would still treat oddly is a fault.
  EXPECT_EQ(Read(out), "");
}

// Each format the player opens by its name is claimed by its media type, which the desktop's
// database (with the package of nuvhost's own types) gives files of that extension.
TEST(DesktopEntry, ClaimsTheMediaTypeOfEveryFormatRead) {
  std::vector<std::string> claimed;
  std::istringstream types(EntryValue("MimeType"));
  for (std::string type; std::getline(types, type, ';');) claimed.push_back(type);
  const std::string shared = "/usr/share/mime/packages/freedesktop.org.xml";
  if (!OnPath("update-mime-database") || !std::filesystem::exists(shared))
    GTEST_SKIP() << "no shared MIME database to check against (shared-mime-info)";
  nuvtestsupport::TempDir temp;
  ASSERT_TRUE(temp.Make("nuvhost_mime")) << temp.Error();
  const std::string packages = temp.Path() + "/mime/packages";
  std::filesystem::create_directories(packages);
  std::filesystem::copy_file(shared, packages + "/freedesktop.org.xml");
  std::filesystem::copy_file(NUVHOST_MIME_PACKAGE, packages + "/nuvhost.xml");
  ASSERT_EQ(Shell("update-mime-database " + temp.Path() + "/mime >/dev/null 2>&1"), 0);
  // type:*.ext lines, weight first.
  std::multimap<std::string, std::string> typesOf;
  std::istringstream globs(Read(temp.Path() + "/mime/globs2"));
  for (std::string line; std::getline(globs, line);) {
    const std::size_t a = line.find(':'), b = line.find(':', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    typesOf.emplace(line.substr(b + 1, line.find(':', b + 1) - b - 1),
                    line.substr(a + 1, b - a - 1));
  }
  for (const ModelFormats::Format& format : ModelFormats::All()) {
    SCOPED_TRACE(format.extension);
    EXPECT_NE(std::find(claimed.begin(), claimed.end(), format.mediaType), claimed.end())
        << "the entry does not claim " << format.mediaType;
    bool known = false;
    const auto [from, to] = typesOf.equal_range(std::string("*") + format.extension);
    for (auto it = from; it != to; ++it) known = known || it->second == format.mediaType;
    EXPECT_TRUE(known) << "no *" << format.extension << " file is " << format.mediaType;
  }
}

// The entry's command line, with a file in place of %f and without, is a play in a window.
TEST(DesktopEntry, ExecPlaysTheFileInAWindow) {
  std::istringstream exec(EntryValue("Exec"));
  std::vector<std::string> words;
  for (std::string word; exec >> word;) words.push_back(word);
  ASSERT_GE(words.size(), 2u);
  EXPECT_EQ(words[0], "nuvhost");
  EXPECT_EQ(EntryValue("Icon"), "nuvhost");
  for (const std::string model : {"/home/someone/boat hull.glb", ""}) {
    SCOPED_TRACE(model);
    std::vector<std::string> args;
    for (std::size_t i = 1; i < words.size(); ++i) {
      if (words[i] == "%f") {
        if (!model.empty()) args.push_back(model);
      } else {
        args.push_back(words[i]);
      }
    }
    const Invocation invocation = CommandLine::Parse(args);
    EXPECT_EQ(invocation.command, Invocation::Command::Play);
    EXPECT_EQ(invocation.display, Invocation::Display::Window);
    EXPECT_EQ(invocation.model, model);
  }
}

// Page Up and Page Down go through the folder's model files by name and round at either end,
// leaving out other files and folders; from a file gone from the folder, to where it was.
TEST(ModelFormats, NeighbourGoesThroughTheFolderByName) {
  nuvtestsupport::TempDir temp;
  ASSERT_TRUE(temp.Make("nuvhost_models")) << temp.Error();
  const std::string dir = temp.Path();
  for (const char* name : {"b.obj", "a.GLB", "c.stl", "notes.txt", "d.ply"})
    std::ofstream(dir + "/" + name) << "x";
  std::filesystem::create_directory(dir + "/folder.obj");
  const struct {
    const char* from;
    int step;
    const char* to;
  } cases[] = {
      {"a.GLB", 1, "b.obj"},   {"b.obj", 1, "c.stl"},     {"d.ply", 1, "a.GLB"},
      {"a.GLB", -1, "d.ply"},  {"c.stl", -1, "b.obj"},    {"bb.obj", 1, "c.stl"},
      {"bb.obj", -1, "b.obj"}, {"notes.txt", 1, "a.GLB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " " + std::to_string(c.step));
    EXPECT_EQ(ModelFormats::Neighbour(dir + "/" + c.from, c.step), dir + "/" + c.to);
  }
  nuvtestsupport::TempDir alone;
  ASSERT_TRUE(alone.Make("nuvhost_models")) << alone.Error();
  std::ofstream(alone.Path() + "/only.obj") << "x";
  EXPECT_EQ(ModelFormats::Neighbour(alone.Path() + "/only.obj", 1), "");
  EXPECT_EQ(ModelFormats::Neighbour(alone.Path() + "/missing/x.obj", 1), "");
}

// The list keeps the newest first, once each, at most kMost; its file is its owner's alone and
// written whole; lines of a file tampered with that are no absolute path are left out.
TEST(RecentFiles, KeepsTheNewestFirstInAFileOfTheOwners) {
  nuvtestsupport::TempDir temp;
  ASSERT_TRUE(temp.Make("nuvhost_recent")) << temp.Error();
  const std::string path = temp.Path() + "/state/nuvhost/recent-models";
  const RecentFiles recent(path);
  EXPECT_TRUE(recent.Read().empty());
  std::string reason;
  for (int i = 0; i < 12; ++i)
    ASSERT_TRUE(recent.Add(temp.Path() + "/m" + std::to_string(i) + ".obj", reason)) << reason;
  ASSERT_TRUE(recent.Add(temp.Path() + "/./m5.obj", reason)) << reason;
  ASSERT_TRUE(recent.Add(temp.Path() + "/new\nline.obj", reason)) << reason;
  const std::vector<std::string> models = recent.Read();
  ASSERT_EQ(models.size(), RecentFiles::kMost);
  EXPECT_EQ(models[0], temp.Path() + "/m5.obj");
  EXPECT_EQ(models[1], temp.Path() + "/m11.obj");
  EXPECT_EQ(models[9], temp.Path() + "/m2.obj");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((temp.Path() + "/state/nuvhost").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path() + "/state/nuvhost"),
                          std::filesystem::directory_iterator()),
            1)
      << "a temporary file was left";

  std::ofstream(path, std::ios::binary) << "relative.obj\n/a.obj\n\n/a.obj\n"
                                        << std::string(3, '\0') << "\n/b.obj\n";
  EXPECT_EQ(recent.Read(), (std::vector<std::string>{"/a.obj", "/b.obj"}));

  // A FIFO under the name is not waited on, and the next model read takes its place.
  std::filesystem::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_TRUE(recent.Read().empty());
  ASSERT_TRUE(recent.Add("/c.obj", reason)) << reason;
  EXPECT_EQ(recent.Read(), (std::vector<std::string>{"/c.obj"}));
}

// A picture's or a recording's name says the model and the time, and never takes an existing
// file's place: the next free one is claimed.
TEST(DesktopFolders, ClaimNameTakesNoExistingFilesPlace) {
  nuvtestsupport::TempDir temp;
  ASSERT_TRUE(temp.Make("nuvhost_names")) << temp.Error();
  const std::string dir = temp.Path();
  ::setenv("TZ", "UTC", 1);
  const std::time_t when = 1798761600;  // 2027-01-01 00:00:00 UTC
  std::string reason;
  const std::string first = DesktopFolders::ClaimName(dir, "boat", ".png", when, reason);
  EXPECT_EQ(first, dir + "/boat-20270101-000000.png") << reason;
  std::ofstream(first) << "kept";
  const std::string second = DesktopFolders::ClaimName(dir, "boat", ".png", when, reason);
  EXPECT_EQ(second, dir + "/boat-20270101-000000-2.png") << reason;
  EXPECT_EQ(Read(first), "kept");
  // A symlink under the name is taken too, and not followed.
  ::symlink((dir + "/elsewhere").c_str(), (dir + "/boat-20270101-000000-3.png").c_str());
  EXPECT_EQ(DesktopFolders::ClaimName(dir, "boat", ".png", when, reason),
            dir + "/boat-20270101-000000-4.png");
  EXPECT_FALSE(std::filesystem::exists(dir + "/elsewhere"));
  EXPECT_EQ(DesktopFolders::ClaimName(dir, "../up/.hidden", ".mp4", when, reason),
            dir + "/_up_.hidden-20270101-000000.mp4");
  EXPECT_EQ(DesktopFolders::ClaimName(dir + "/missing", "boat", ".png", when, reason), "");
  EXPECT_NE(reason.find("missing"), std::string::npos) << reason;
}

// The pictures' folder is the one user-dirs.dirs names, made when missing; without it, one of
// the home folder's own.
TEST(DesktopFolders, UserFolderFollowsUserDirs) {
  nuvtestsupport::TempDir temp;
  ASSERT_TRUE(temp.Make("nuvhost_home")) << temp.Error();
  const std::string home = temp.Path();
  const char* savedHome = std::getenv("HOME");
  const std::string kept = savedHome ? savedHome : "";
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  std::filesystem::create_directories(home + "/config");
  std::ofstream(home + "/config/user-dirs.dirs")
      << "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
      << "XDG_VIDEOS_DIR=\"$HOME/\"\n";
  std::string reason;
  EXPECT_EQ(DesktopFolders::UserFolder("PICTURES", reason), home + "/Bilder") << reason;
  EXPECT_TRUE(std::filesystem::is_directory(home + "/Bilder"));
  EXPECT_EQ(DesktopFolders::UserFolder("VIDEOS", reason), home + "/Videos") << reason;
  ::unsetenv("XDG_CONFIG_HOME");
  if (savedHome)
    ::setenv("HOME", kept.c_str(), 1);
  else
    ::unsetenv("HOME");
}

}  // namespace
}  // namespace nuvhost

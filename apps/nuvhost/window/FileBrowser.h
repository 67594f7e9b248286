#pragma once

#include <optional>
#include <string>
#include <vector>

#include "window/WindowLayout.h"

namespace nuvhost {

// The window's own file chooser, drawn by the UI over the view: the folders and model files of
// one folder (all files on request), the models opened last, and a field to type a name or a
// path into. A click selects, a double click or Open opens (a folder: goes into it), Escape,
// Cancel or its close box closes it.
class FileBrowser {
 public:
  // Opens on `folder` (else the working folder), listing `recent` apart.
  void Open(const std::string& folder, std::vector<std::string> recent);
  void Close() { open_ = false; }
  bool IsOpen() const { return open_; }

  // In the UI's frame, when open: the file chosen, if one was. The chooser as "browser" in
  // layout, its controls as "browser/up", "browser/path", "browser/all", "browser/open",
  // "browser/cancel", each entry as "browser/entry/NAME" and each recent model as
  // "browser/recent/N".
  std::optional<std::string> Draw(float width, float height, WindowLayout& layout);

  const std::string& Folder() const { return folder_; }

 private:
  struct Entry {
    std::string name;
    bool folder = false;
  };
  void List(const std::string& folder);
  // The typed or selected name: a folder goes in, a file is chosen.
  std::optional<std::string> Choose(const std::string& name);

  bool open_ = false;
  bool focus_ = false;  // the field takes the keyboard at the next frame
  bool all_ = false;
  std::string folder_;
  std::string problem_;  // why the folder cannot be listed
  std::vector<Entry> entries_;
  std::vector<std::string> recent_;
  char typed_[1024] = {};
};

}  // namespace nuvhost

#pragma once

#include <chrono>
#include <string>
#include <utility>

// A small X client of the tests' own, doing to the player's window what a window manager and a
// file manager would: asking it to close (WM_DELETE_WINDOW) and dropping a file on it (the
// source side of drag and drop: XdndEnter, XdndPosition, XdndDrop, then the selection's
// answer with the file's URI).
class XClient {
 public:
  XClient() = default;
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  // Connects to the display; false with the reason in Error().
  bool Open(const std::string& display);
  // The top-level window whose name holds `part`, waiting for it up to a few seconds; 0 for none.
  unsigned long FindWindow(const std::string& part);
  // The window's name (WM_NAME), empty for none.
  std::string NameOf(unsigned long window);

  // Where the window is on the screen and its size: x, y, width, height; all 0 for none.
  struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Geometry&) const = default;
  };
  Geometry GeometryOf(unsigned long window);

  // The least size the window asks of a window manager (WM_NORMAL_HINTS); 0 x 0 for none.
  std::pair<int, int> MinimumSize(unsigned long window);

  // Sets the screen's resources (RESOURCE_MANAGER, as xrdb does), read by clients as they
  // connect: "Xft.dpi:\t192\n" gives them the content scale 2.
  bool SetResources(const std::string& resources);

  // Asks the window to close as a window manager does for its close box.
  bool SendDelete(unsigned long window);
  // Drags `path` from a window of ours onto the window at root position (x, y) and drops it
  // there; true once the target says it is finished with the drop, else false with the reason.
  bool DropFile(unsigned long window, const std::string& path, int x, int y);

  const std::string& Error() const { return error_; }

 private:
  // Waits for the next event for our window of `type` (and ClientMessage of `message`), up to
  // timeout, answering selection requests on the way; false on time-out.
  bool Await(int type, unsigned long message, void* out, std::chrono::milliseconds timeout);
  void AnswerSelection(const void* request);
  unsigned long Intern(const char* name);

  // Xlib's display, by the name Xlib gives it, so that its macros stay out of the tests.
  // NOLINTNEXTLINE(bugprone-reserved-identifier)
  struct _XDisplay* display_ = nullptr;
  unsigned long source_ = 0;
  std::string uriList_;
  bool answered_ = false;
  std::string error_;
};

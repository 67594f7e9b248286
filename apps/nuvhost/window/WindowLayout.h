#pragma once

#include <string>
#include <utility>
#include <vector>

namespace nuvhost {

// The named rectangles of one frame of the window, in window pixels from its top left corner:
// what --print-layout prints, so that a test can aim real clicks at the controls.
class WindowLayout {
 public:
  struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
  };

  void Clear() { rects_.clear(); }
  // A later rectangle of the same name replaces the earlier one.
  void Add(const std::string& name, const Rect& rect);
  const std::vector<std::pair<std::string, Rect>>& Rects() const { return rects_; }
  bool operator==(const WindowLayout&) const = default;

  // {"layout":{"window":{"x":0,"y":0,"w":800,"h":600},"play":{...},...}} on one line, whole
  // pixels.
  std::string Json() const;

 private:
  std::vector<std::pair<std::string, Rect>> rects_;
};

}  // namespace nuvhost

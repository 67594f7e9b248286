/*
 * Keeps rectangles in the order their names first came, which replacing one leaves alone and
 * operator== compares.
 */
#include "window/WindowLayout.h"

#include <cmath>

#include "core/JsonWriter.h"

namespace nuvhost {

void WindowLayout::Add(const std::string& name, const Rect& rect) {
  for (auto& [existing, kept] : rects_) {
    if (existing == name) {
      kept = rect;
      return;
    }
  }
  rects_.emplace_back(name, rect);
}

std::string WindowLayout::Json() const {
  JsonWriter line;
  line.BeginObject("layout");
  for (const auto& [name, rect] : rects_) {
    // Position and size round separately: x 10.4 and w 20.4 print 10 and 20, though their sum 30.8
    // rounds to 31.
    line.BeginObject(name)
        .Int("x", std::lround(rect.x))
        .Int("y", std::lround(rect.y))
        .Int("w", std::lround(rect.w))
        .Int("h", std::lround(rect.h))
        .EndObject();
  }
  line.EndObject();
  return line.Text();
}

}  // namespace nuvhost

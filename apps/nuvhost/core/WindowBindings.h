#pragma once

#include <span>
#include <string>

namespace nuvhost {

// What the keys and the mouse do in the player's window, in the order the person reads them:
// one table for the window's help overlay and for --help, so that the two say the same.
class WindowBindings {
 public:
  struct Binding {
    const char* input;  // the keys or the mouse action, as the person names them
    const char* does;
  };

  static std::span<const Binding> All();
  // The table as --help lists it: one line a binding, the actions in a column of their own.
  static std::string Text();
};

}  // namespace nuvhost

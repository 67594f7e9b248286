/*
 * Holds the texts that describe the window's inputs and lays them out as aligned lines. The table
 * only describes: no input is handled here, so a changed key needs its row changed as well. All
 * gives a view of static storage, valid for the whole run, while Text builds a new string in the
 * same order.
 */
#include "core/WindowBindings.h"

#include <algorithm>
#include <array>

namespace nuvhost {

namespace {

// The size must match the rows: an extra row does not compile, but a missing one leaves null
// pointers that Text would read as strings.
constexpr std::array<WindowBindings::Binding, 25> kBindings{{
    {"space", "play or pause the turn"},
    {"b", "play the turn backward"},
    {"Left / Right", "one step backward / forward"},
    {"Home / End", "go to the turn's beginning / end"},
    {"+ / -", "faster / slower"},
    {"l", "next loop mode"},
    {"u", "next up axis (+X, -X, +Y, -Y, +Z, -Z)"},
    {"g", "show or hide the ground grid"},
    {"a", "show or hide the axes"},
    {"s", "the technical look or the studio one"},
    {"o", "open the settings panel"},
    {"r", "reset the view to the start view"},
    {"Ctrl+O", "open a model file"},
    {"Page Up / Page Down", "open the previous / next model file of its folder"},
    {"Ctrl+S / Print", "save a PNG of the view in the pictures folder"},
    {"R (shift+r)", "record a turn of the view to the videos folder"},
    {"f / F11", "full screen, or back to the window"},
    {"h / ? / F1", "show or hide this help"},
    {"Escape", "close help, chooser, load, recording, note, panel, else quit"},
    {"q", "quit"},
    {"left drag", "orbit about the point looked at"},
    {"middle or shift+left drag", "pan"},
    {"wheel", "zoom in or out"},
    {"double click", "frame the model"},
    {"drop a file", "play that model"},
}};

// The column where the actions begin in --help, as the options' descriptions do.
constexpr std::size_t kColumn = 30;

}  // namespace

std::span<const WindowBindings::Binding> WindowBindings::All() {
  return kBindings;
}

std::string WindowBindings::Text() {
  std::string text;
  for (const Binding& binding : kBindings) {
    std::string line = std::string("  ") + binding.input;
    // "  space" has 7 characters and is padded to 30; an input too long for the column still gets
    // one space before its action.
    line.resize(std::max(line.size() + 1, kColumn), ' ');
    text += line + binding.does + "\n";
  }
  return text;
}

}  // namespace nuvhost

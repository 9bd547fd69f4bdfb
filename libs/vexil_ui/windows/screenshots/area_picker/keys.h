// The picker's keys without Qt: one key offered in turn to the preset manager, the fixed-size
// editor, the text being typed, the annotation tools and bar keys, and the selection's own keys;
// Escape backs out one step at a time through one chain.
#pragma once

#include <chrono>
#include <string>

#include "vexil_ui/windows/screenshots/area_picker/actions.h"

namespace vexil_ui::windows::screenshots::area_picker {

// A key as the listener sees it: its text ("a", "escape", "enter", "tab", "space", "left",
// "backspace", ...) and the modifiers; "command" is Ctrl, "control" the Super key.
struct KeyPress {
  std::string key;
  bool shift = false;
  bool command = false;
  bool control = false;
  bool alt = false;
};

// Escape, the first that applies: the preset manager hides; the fixed-size editor leaves its
// field (or, with none active, closes and brings back the dwell menu it came from); the
// annotation lets go (colour dialog, tool, typing, popup, selected layer); a grabbed edge is
// released; the dwell menu's flyout, sub-page and the menu itself close; then, while the
// pickers' monitors are installed, the capture is cancelled.
Effects escape_chain(PickerState& s, bool monitors_installed,
                     std::chrono::steady_clock::time_point now);

Effects key_down(PickerState& s, const KeyPress& key, float view_width, float view_height,
                 bool monitors_installed, std::chrono::steady_clock::time_point now);

// A letter typed while no panel of ours had the keyboard (the pickers' watch offers it): a tool
// letter or c, s, x, z of the bar, only while annotation works and nothing is being typed.
// Not taken: `taken` stays false.
Effects offer_letter(PickerState& s, char32_t letter, float view_width, float view_height);

}  // namespace vexil_ui::windows::screenshots::area_picker

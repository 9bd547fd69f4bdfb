// The text window's keys without widgets: Escape closes the menu, else the window; Ctrl+C copies
// the selection (translating, the picture), or all the text when nothing is selected; Ctrl+A
// selects every line. Any other key is not the window's.
#pragma once

#include <cstdint>

namespace vexil_ui::windows::screenshots::ocr {

enum class KeyCommand : uint8_t { None, CloseMenu, Close, CopySelection, CopyAll, SelectAll };

// A key as the window receives it: the Qt key code and whether Ctrl is held (other modifiers
// change nothing).
struct KeyPress {
  int key = 0;
  bool command = false;
};

// What `key` does while the context menu is open or not, and while a copy would take the
// selection (something is selected, or the window translates) or all the text.
KeyCommand key_command(const KeyPress& key, bool menu_open, bool copies_selection);

}  // namespace vexil_ui::windows::screenshots::ocr

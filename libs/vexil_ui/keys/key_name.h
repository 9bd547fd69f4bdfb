// The one name of a Qt key event that every window compares: "up", "down", "left", "right",
// "home", "end", "pageup", "pagedown", "tab", "return" (the main Return key), "enter" (the keypad's
// Enter), "escape", "delete" (forward delete), "backspace" and "space" for the named keys;
// otherwise the character the key types, as typed ("a", "A", "7", "."), except with Ctrl or Super
// held, where a key of Qt's printable range gives its own character and letters come in lower case
// (the modifiers say the rest). Empty for a key with no name: a modifier alone, a function key.
#pragma once

#include <string>

class QKeyEvent;

namespace vexil_ui::keys {

std::string key_name(const QKeyEvent& event);

}  // namespace vexil_ui::keys

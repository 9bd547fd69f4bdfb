// Binding texts ("shift-cmd-4", "double-cmd") shown to the user. The global hotkeys read cmd as
// the Super key; inside the program cmd is Ctrl (and ctrl is the Meta key).
#pragma once

#include <string>
#include <string_view>

namespace vexil_ui {

// "shift-cmd-4" → "Super+Shift+4" (order Super, Ctrl, Alt, Shift, key); "double-cmd" →
// "Super×2"; empty for an empty or blank text.
std::string global_shortcut_label(std::string_view binding);

// "cmd-q" → "Ctrl+Q", as Qt names the key sequence the program binds.
std::string app_shortcut_label(std::string_view binding);

}  // namespace vexil_ui

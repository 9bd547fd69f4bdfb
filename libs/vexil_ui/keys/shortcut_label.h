// Binding texts ("shift-cmd-4", "double-cmd") shown to the user. The global hotkeys read cmd as
// the Super key; inside the program cmd is Ctrl (and ctrl is the Meta key).
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vexil_ui::keys {

// "shift-cmd-4" → "Super+Shift+4" (order Super, Ctrl, Alt, Shift, key); "double-cmd" →
// "Super×2"; empty for an empty or blank text.
std::string global_shortcut_label(std::string_view binding);

// "cmd-q" → "Ctrl+Q", as Qt names the key sequence the program binds.
std::string app_shortcut_label(std::string_view binding);

// Where a binding is shown. In the program's own windows the binding's "cmd" is the Control key
// (Linux applications use Control for their shortcuts); global hotkeys are grabbed with "cmd" as
// the Super key. "ctrl" is the other one of the two.
enum class ShortcutContext { InApp, Global };

// The display text of a binding: "shift-cmd-4" is "Ctrl+Shift+4" in the program's windows and
// "Super+Shift+4" as a global hotkey; modifiers in the order Super, Ctrl, Alt, Shift; named keys
// as Qt writes them ("Up", "Esc", "Return", "Space", "CapsLock"), "Fn", other keys upper-cased;
// "double-<modifier>" is the modifier followed by "×2". An empty binding gives an empty text.
QString shortcut_label(std::string_view binding, ShortcutContext context = ShortcutContext::InApp);

}  // namespace vexil_ui::keys

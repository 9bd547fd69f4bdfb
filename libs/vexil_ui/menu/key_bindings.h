// The in-program key map: the shortcut tables of the settings and a few fixed keys bound to
// actions, shown in the menus; installed together with the menus, the status item's labels and
// the global screenshot hotkeys, or suspended while a shortcut is being recorded. Main thread.
#pragma once

#include <QKeySequence>
#include <vector>

#include "vexil_ui/actions/actions.h"
#include "vexil_ui/menu/menu.h"

namespace vexil_app::settings {
struct ShortcutSettings;
}

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::menu {

struct KeyBinding {
  QKeySequence keys;
  actions::Action action;
  bool editor = false;  // bound only inside editor windows
};

// The bindings of the shortcut tables in list order. Empty and double-tap texts make none; a
// text that does not parse is logged ("key binding: skipped …") and the rest go on; keys bound
// twice in one context keep their first row.
std::vector<KeyBinding> build_key_map(const vexil_app::settings::ShortcutSettings& shortcuts);

// Binds the key map, sets the menus and the launcher menu, refreshes the status item's labels
// and registers the global screenshot hotkeys again.
void install_key_bindings(state::AppState& app);
// No key binding, the reduced menus, an empty launcher menu, no labels in the status item, the
// global screenshot hotkeys suspended.
void suspend_key_bindings(state::AppState& app);

// Replaces the key map with `map` alone (menus and global hotkeys as they are).
void bind_only(state::AppState& app, std::vector<KeyBinding> map);

// What is set now.
const std::vector<KeyBinding>& current_key_map();
const std::vector<menu::Menu>& current_app_menus();
const std::vector<menu::MenuItem>& current_dock_menu();
// The keys a menu item of `action` shows: its first binding, or none.
QKeySequence key_for(const actions::Action& action);

}  // namespace vexil_ui::menu

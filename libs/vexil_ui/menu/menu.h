// The menus as data: the four application menus, the reduced menu while the key map is
// suspended, and the launcher (Dock) menu. Titles are looked up in the current language when a
// builder runs; Linux has no global menu bar, so windows with a menu bar take these.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "vexil_ui/actions/actions.h"

namespace vexil_ui::menu {

enum class Role : uint8_t { None, Undo, Redo };

struct MenuItem {
  bool separator = false;
  QString title;
  std::optional<actions::Action> action;
  Role role = Role::None;
};

struct Menu {
  QString title;
  std::vector<MenuItem> items;
};

// "Glimmet", File, Edit, Window.
std::vector<Menu> app_menus();
// "Glimmet" with About, a separator and Quit.
std::vector<Menu> capture_menus();
// "Show Record Bar".
std::vector<MenuItem> dock_menu_items();

}  // namespace vexil_ui::menu

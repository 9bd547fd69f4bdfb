// "Open at login" on an XDG desktop: an autostart entry for the program's launcher in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart without it). Only an entry this program wrote
// (its mark, or an Exec line naming our launcher) is ever replaced or removed; an entry of the
// same name written by someone else stays.
#pragma once

#include <filesystem>
#include <string>

namespace vexil_ui::windows::app::settings::autostart {

std::filesystem::path entry_path();
// The launcher "glimmet" beside the running executable, by its stable path when it runs from an
// installed version (as the menu entry names it).
std::filesystem::path launcher();
// The desktop entry of `exe` marked for autostart; empty when `exe` cannot be written in it.
std::string entry_text(const std::filesystem::path& exe);

// Writes the entry atomically (when it differs and is not someone else's); false on failure.
bool enable(const std::filesystem::path& exe);
// Removes the entry when its Exec line is ours; true when nothing of ours is left.
bool disable(const std::filesystem::path& exe);
// The entry as the setting says: enable or disable for `launcher()`.
void reconcile(bool open_at_login);

}  // namespace vexil_ui::windows::app::settings::autostart

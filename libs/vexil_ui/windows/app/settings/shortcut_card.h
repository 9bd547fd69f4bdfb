// A card of shortcut rows: a heading, then per shortcut the keyboard icon, its name, a hint and
// the key chip. A click on a chip records a new binding for its slot; while the slot records
// (a conflict question included) the chip reads "Press shortcut…" in the accent.
#pragma once

#include <QString>
#include <vector>

#include "vexil_ui/windows/app/settings/kit.h"
#include "vexil_ui/windows/app/settings/shortcuts_model.h"

namespace vexil_ui::windows::app::settings {

class SettingsView;

struct ShortcutRowSpec {
  const char* label;  // message key
  ShortcutSlot slot;
};

// The rows of the screenshot shortcut table (no row for the translate hotkey).
const std::vector<ShortcutRowSpec>& screenshot_shortcut_rows();
// The rows of the recording (0) and editing (2) groups; group 1 is the screenshot rows.
const std::vector<ShortcutRowSpec>& shortcut_group_rows(uint8_t group);

QWidget* shortcut_chip_card(SettingsView& view, const char* title,
                            const std::vector<ShortcutRowSpec>& rows);

// The display text of a slot's binding: Super/Ctrl as the slot reads it, "×2" for a double tap.
QString slot_key_caps(std::string_view binding, ShortcutSlot slot);

}  // namespace vexil_ui::windows::app::settings

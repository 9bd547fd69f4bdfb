// The dwell menu on the area picker without Qt: the actions its rows, chips and keys send, the
// keys that reach it first while it is open, and the pointer rules that close it or open its
// text-recognition flyout. Settings change in the copy handed in; the effects say to save it.
#pragma once

#include <chrono>

#include "vexil_app/settings/screenshot.h"
#include "vexil_ui/windows/screenshots/area_picker/actions.h"
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/action.h"
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/layout.h"

namespace vexil_ui::windows::screenshots::area_picker::dwell_menu {

// The picker's open menu as the menu module reads it, kept off the drawing bar of a W × V
// panel; none while closed.
std::optional<dwell_menu::DwellMenu> open_dwell_menu(const PickerState& s, float view_width,
                                                     float view_height);

// Runs `action`: page changes keep the menu open, the delay, default preset and scroll axis are
// written to `settings` (effects.save_settings), the others close the menu and capture, time a
// shot, put a fixed-size box up or open the fixed-size editor.
Effects apply_dwell(PickerState& s, const dwell_menu::DwellAction& action,
                    vexil_app::settings::ScreenshotSettings& settings, float view_width,
                    float view_height);

// A key while the menu is open: its letters and shortcuts come before the bar's keys.
// `taken` stays false for a key the menu has no use for.
Effects dwell_key(PickerState& s, const dwell_menu::DwellKey& key,
                  vexil_app::settings::ScreenshotSettings& settings,
                  const dwell_menu::DwellShortcuts& shortcuts, float view_width, float view_height);

// The pointer moved while the menu is open: the flyout opens on the OCR row and closes outside
// its zone; more than 28 points from the anchor outside the menu closes the menu. True when
// something changed.
bool dwell_pointer_moved(PickerState& s, PointF at, size_t preset_count, float view_width,
                         float view_height);

// What the menu shows now, from the picker and the settings.
dwell_menu::MenuInput dwell_menu_input(const PickerState& s,
                                       const vexil_app::settings::ScreenshotSettings& settings,
                                       float view_width, float view_height);

}  // namespace vexil_ui::windows::screenshots::area_picker::dwell_menu

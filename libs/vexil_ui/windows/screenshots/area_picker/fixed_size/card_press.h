// The picker's side of the fixed-size card without Qt: a press on one of the card's items, by
// id, runs on the editor the picker holds (fields, steppers, toggles, presets, Apply, closing).
#pragma once

#include <chrono>
#include <string_view>

#include "vexil_app/settings/screenshot.h"
#include "vexil_ui/windows/screenshots/area_picker/actions.h"

namespace vexil_ui::windows::screenshots::area_picker::fixed_size {

// Closing the card (its close button, Cancel): the editor goes and, when it came from the dwell
// menu, the menu opens again where it stood.
Effects close_fixed_editor(PickerState& s, std::chrono::steady_clock::time_point now);

// A press on the card item `id` (empty: the backdrop or the card itself, which swallow it).
// Presets load into the editor and move the selection, and become the default; Apply moves the
// selection to the box, or times a shot of it when the editor asks for a delay.
Effects press_fixed_card(PickerState& s, std::string_view id,
                         vexil_app::settings::ScreenshotSettings& settings, float view_width,
                         float view_height, std::chrono::steady_clock::time_point now);

}  // namespace vexil_ui::windows::screenshots::area_picker::fixed_size

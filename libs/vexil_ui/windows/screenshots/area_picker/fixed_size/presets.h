// Fixed-size boxes on the picker without Qt: a preset's frame against the selection or the last
// area, its delay, and the box it leaves on the picker (or the timed shot it starts).
#pragma once

#include <optional>

#include "vexil_app/settings/screenshot.h"
#include "vexil_ui/windows/screenshots/area_picker/actions.h"

namespace vexil_ui::windows::screenshots::area_picker::fixed_size {

using vexil_app::settings::FixedSizePreset;

// A preset's delay rounded half away from zero and kept within 1 to 60 seconds.
uint32_t preset_delay_secs(float delay_secs);
// The preset's size (else the reference's, each at least 1) at the preset's position (else
// centred on the reference, in whole points).
Area fixed_preset_frame(const FixedSizePreset& preset, const Area& reference);
// Selects `area` (global points).
void set_selection_rect(PickerState& s, const Area& area, float view_width, float view_height);

// The box of `preset` over the selection, else over `last_area`; with neither the user places
// it with the pointer. A delay hides the picker and starts a timed shot of the box; without one
// the box waits for its check button and becomes the last area.
Effects apply_fixed_preset(PickerState& s, const FixedSizePreset& preset,
                           std::optional<Area> last_area, float view_width, float view_height);
// The preset named by `default_fixed_size_preset_id`; nothing without one.
Effects apply_default_fixed_preset(PickerState& s,
                                   const vexil_app::settings::ScreenshotSettings& settings,
                                   float view_width, float view_height);

}  // namespace vexil_ui::windows::screenshots::area_picker::fixed_size

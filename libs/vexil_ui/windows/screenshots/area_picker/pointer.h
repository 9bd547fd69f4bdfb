// The picker's left button without Qt, around the plain selection handlers of state.h: the
// colour dialog, the text being typed, annotation presses, the fixed-size box (moved by a press,
// captured by its check button), popups closed on a settled selection, and the release that
// sends a plain area shot on for annotation.
#pragma once

#include "vexil_ui/windows/screenshots/area_picker/actions.h"

namespace vexil_ui::windows::screenshots::area_picker {

// The colour dialog: 280 × 292 points, centred, 8 points from the view's sides.
PointF place_color_dialog(float view_width, float view_height);

Effects press_left(PickerState& s, PointF at, float view_width, float view_height);
// A pointer move while a drawing gesture runs; `taken` stays false when none runs.
Effects move_annotation(PickerState& s, PointF at);
Effects release_left(PickerState& s, PointF at, bool shift_held, float view_width,
                     float view_height);

}  // namespace vexil_ui::windows::screenshots::area_picker

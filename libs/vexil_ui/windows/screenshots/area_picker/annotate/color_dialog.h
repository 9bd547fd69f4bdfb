// The custom colour dialog over the picker, without Qt: where its saturation/value square, hue
// bar and buttons lie (points inside the 280 × 292 dialog, centred in the panel), and what a
// press or a drag on them does to the colour being edited.
#pragma once

#include <optional>

#include "vexil_ui/windows/screenshots/area_picker/state.h"

namespace vexil_ui::windows::screenshots::area_picker::annotate {

inline constexpr float kColorDialogWidth = 280;
inline constexpr float kColorDialogHeight = 292;
// Inside the dialog.
inline constexpr RectF kDialogSquare{17, 45, 248, 148};
inline constexpr RectF kDialogHueBar{17, 205, 248, 16};
inline constexpr RectF kDialogCancel{17, 248, 120, 28};
inline constexpr RectF kDialogApply{145, 248, 120, 28};

// Where the dialog's square and bar put the colour for a point inside the dialog: the square
// sets saturation (across) and value (up), the bar the hue; other points change nothing.
// Returns whether the point was on one of them, starting that drag.
bool press_color_dialog(PickerAnnotateState& a, PointF inside);
// A drag under way follows the pointer, clamped to its square or bar; false without one.
bool drag_color_dialog(PickerAnnotateState& a, PointF inside);
// The hue knob's centre across the bar for the current hue.
float hue_knob_x(const PickerAnnotateState& a);

}  // namespace vexil_ui::windows::screenshots::area_picker::annotate

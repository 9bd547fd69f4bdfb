// The annotate bar beside the selection without Qt: where it goes, its buttons in order with
// their x columns, identifiers and actions, and which button a point falls on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vexil_ui/windows/shot_area_picker/state.h"

namespace vexil_ui::windows::shot_area_picker {

inline constexpr float kBarWidth = 767;
inline constexpr float kBarHeight = 44;
inline constexpr float kBarButton = 32;

// One element of the bar: a button (with its action) or a 1 × 20 separator.
struct BarButton {
  float x = 0;  // from the bar's left edge
  std::string id;
  uint8_t kind = 0;  // the picker action it sends
  uint8_t arg = 0;
  bool separator = false;
};

// The bar's elements left to right: continue in editor, colour, the twelve tools in four groups,
// record, undo, redo, close, copy, save.
const std::vector<BarButton>& annotate_bar_buttons();

// The bar's top-left corner for a selection (points) on a viewport: below the selection, else
// above it, else inside near its bottom; centred on it and kept 8 points inside the viewport.
PointF place_annotate_bar(const RectF& selection, float view_width, float view_height);

// The bar shows while annotation works on a settled selection.
bool annotate_bar_visible(const PickerState& s);

// Whether (x, y) lies on the bar placed at `origin`.
bool in_annotate_bar(PointF origin, PointF at);
// The button under (x, y) on the bar placed at `origin`; none on a separator or off the bar.
std::optional<BarButton> annotate_bar_hit(PointF origin, PointF at);

}  // namespace vexil_ui::windows::shot_area_picker

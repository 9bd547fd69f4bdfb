#include "vexil_ui/windows/screenshots/editor/look/transform.h"

namespace vexil_ui::windows::screenshots::editor::look {

uint16_t shown_rotation(const AnnotateState& state) {
  const uint16_t r = state.transform.rotate;
  return (r == 90 || r == 180 || r == 270) ? r : 0;
}

Effects apply_transform(AnnotateState& state) {
  Effects e;
  e.remember_look = state.chosen_bg_preset.has_value();
  state.chosen_bg_preset.reset();
  state.preview_dirty = true;
  state.changed = true;
  e.redraw = true;
  e.refresh = true;
  return e;
}

Effects click_rotation(AnnotateState& state, uint16_t degrees) {
  if (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270) return {};
  if (degrees == shown_rotation(state)) return {};
  push_undo(state);
  state.transform.rotate = degrees;
  return apply_transform(state);
}

Effects click_flip(AnnotateState& state, uint8_t which) {
  if (which > 1) return {};
  push_undo(state);
  if (which == 0)
    state.transform.flip_h = !state.transform.flip_h;
  else
    state.transform.flip_v = !state.transform.flip_v;
  return apply_transform(state);
}

}  // namespace vexil_ui::windows::screenshots::editor::look

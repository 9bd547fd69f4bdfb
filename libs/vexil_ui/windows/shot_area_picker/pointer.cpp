#include "vexil_ui/windows/shot_area_picker/pointer.h"

#include <algorithm>

namespace vexil_ui::windows::shot_area_picker {

namespace {

constexpr float kDialogWidth = 280;
constexpr float kDialogHeight = 292;
constexpr float kDialogMargin = 8;

void close_popups(PickerState& s) {
  s.annotate.menu = kNoMenu;
  s.annotate.color_dialog = kDialogClosed;
}

void close_dwell_menu(PickerState& s) {
  s.dwell_menu_at.reset();
  s.dwell_page = 0;
  s.dwell_flyout = false;
}

Effects commit() {
  Effects out;
  out.finish = out.taken = true;
  return out;
}

}  // namespace

PointF place_color_dialog(float vw, float vh) {
  return {std::max((vw - kDialogWidth) / 2, kDialogMargin),
          std::max((vh - kDialogHeight) / 2, kDialogMargin)};
}

Effects press_left(PickerState& s, PointF at, float vw, float vh) {
  if (s.closing || s.scroll_locked) return {};
  s.pointer = at;
  Effects out = Effects::redraw();
  if (s.annotate.color_dialog != kDialogClosed) {
    // Presses inside the dialog belong to it; outside they close it.
    const PointF d = place_color_dialog(vw, vh);
    const bool inside =
        at.x >= d.x && at.x <= d.x + kDialogWidth && at.y >= d.y && at.y <= d.y + kDialogHeight;
    if (!inside) s.annotate.color_dialog = kDialogClosed;
    return out;
  }
  const auto rect = selection_rect(s);
  if (s.annotate.text_edit) commit_text_edit(s.annotate);
  if (s.fixed || s.preset_manager) return out;
  const uint8_t edge =
      rect ? edge_at(at.x, at.y, rect->x, rect->y, rect->width, rect->height) : uint8_t(kNoEdge);
  if (s.annotate.tool != kNoTool && rect && edge == kNoEdge && begin_annotate_drag()) return out;
  if (s.preset_selection && rect && check_button_hit(*s.anchor, *s.cursor, at, vw, vh))
    return commit();
  if (edge != kNoEdge) {
    press(s, at);
    s.grabbed_edge = s.edge;
    close_dwell_menu(s);
    return out;
  }
  if (s.dwell_menu_at) {
    if (!s.bar_used && !can_annotate(s)) return commit();
    close_dwell_menu(s);
    close_popups(s);
    return out;
  }
  if (s.settled && rect) {
    if (s.preset_selection) {
      s.dragging = s.moving = true;
      s.edge_dragging = false;
      s.move_origin = at;
      return out;
    }
    if (!can_annotate(s)) return commit();
    close_popups(s);
    return out;
  }
  reset_annotate_state(s.annotate);
  s.preset_selection = false;
  s.grabbed_edge = kNoEdge;
  s.settled = false;
  press(s, at);
  return out;
}

Effects release_left(PickerState& s, PointF at, bool shift_held, float vw, float vh) {
  if (s.closing) return {};
  s.pointer = at;
  if (s.annotate.color_dialog == kSquareDrag || s.annotate.color_dialog == kHueDrag) {
    s.annotate.color_dialog = kDialogOpen;
    return Effects::redraw();
  }
  if (s.edge_dragging) {
    drag_edge(s, at.x, at.y, vw, vh);
    s.edge_dragging = false;
    s.settled = true;
    return Effects::redraw();
  }
  if (!s.dragging) return {};
  if (!s.moving && !s.preset_selection) {
    s.cursor = at;
    lock_aspect(s, shift_held);
  }
  if (!s.dwell_menu_at && !s.preset_selection) {
    Effects out = commit();
    // A plain shot goes on for annotation; the other modes keep the pending intent.
    if (s.mode == ShotPickerMode::Area) out.intent = state::ShotIntent::Annotate;
    return out;
  }
  s.dragging = s.moving = false;
  s.settled = true;
  return Effects::redraw();
}

}  // namespace vexil_ui::windows::shot_area_picker

#include "vexil_ui/windows/screenshots/area_picker/pointer.h"

#include <algorithm>
#include <utility>

#include "vexil_ui/windows/screenshots/area_picker/annotate/bar.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/color_dialog.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/pointer.h"

namespace vexil_ui::windows::screenshots::area_picker {

namespace {

constexpr float kDialogWidth = annotate::kColorDialogWidth;
constexpr float kDialogHeight = annotate::kColorDialogHeight;
constexpr float kDialogMargin = 8;

void close_popups(PickerState& s) {
  s.annotate.menu.reset();
  s.annotate.color_dialog = annotate::kDialogClosed;
}

Effects commit() {
  Effects out;
  out.finish = out.taken = true;
  return out;
}

// The selection's size in pixels of the still (its points when there is no still).
std::pair<float, float> canvas_of(const PickerState& s, const RectF& rect, float vw, float vh) {
  if (!s.still || s.still->width == 0 || s.still->height == 0 || vw <= 0 || vh <= 0)
    return {rect.width, rect.height};
  return {rect.width * float(s.still->width) / vw, rect.height * float(s.still->height) / vh};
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
  if (s.annotate.color_dialog != annotate::kDialogClosed) {
    // Presses inside the dialog belong to it; outside they close it.
    const PointF d = place_color_dialog(vw, vh);
    const bool inside =
        at.x >= d.x && at.x <= d.x + kDialogWidth && at.y >= d.y && at.y <= d.y + kDialogHeight;
    if (!inside) {
      s.annotate.color_dialog = annotate::kDialogClosed;
      return out;
    }
    const PointF p{at.x - d.x, at.y - d.y};
    auto on = [&](const RectF& r) {
      return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
    };
    // Apply takes the edited colour; Cancel closes without it.
    if (on(annotate::kDialogApply))
      return run_picker_action(s, PickerAction{PickerActionKind::kApplyColorDialog, {}, 0, {}}, vw,
                               vh);
    if (on(annotate::kDialogCancel))
      return run_picker_action(s, PickerAction{PickerActionKind::kCancelColorDialog, {}, 0, {}}, vw,
                               vh);
    annotate::press_color_dialog(s.annotate, p);
    return out;
  }
  const auto rect = selection_rect(s);
  if (rect && annotate::annotate_bar_visible(s)) {
    const RectF room = annotate::bar_room(s, vw, vh);
    const bool folded = annotate::bar_folded(room);
    const PointF origin = annotate::place_annotate_bar(*rect, room);
    if (annotate::in_annotate_bar(*rect, s.annotate.menu, at, room)) {
      if (const auto row =
              annotate::annotate_row(s.annotate, *rect, origin, room.y + room.height, folded)) {
        if (const auto item = annotate::annotate_row_hit(*row, at))
          return run_picker_action(s, PickerAction{item->kind, item->arg, item->value, item->text},
                                   vw, vh);
      }
      const auto button = annotate::annotate_bar_hit(origin, at, folded);
      if (!button) return out;
      // Undo and redo with nothing to take are drawn faded and do nothing.
      if ((button->kind == PickerActionKind::kUndo && s.annotate.doc.undo_history().empty()) ||
          (button->kind == PickerActionKind::kRedo && s.annotate.doc.redo_history().empty()))
        return out;
      return run_picker_action(s, PickerAction{button->kind, button->arg, 0, {}}, vw, vh);
    }
  }
  if (s.annotate.text_edit) annotate::commit_text_edit(s.annotate);
  if (s.fixed || s.preset_manager) return out;
  const std::optional<Edge> edge =
      rect ? edge_at(at.x, at.y, rect->x, rect->y, rect->width, rect->height) : std::nullopt;
  if (s.annotate.tool && rect && !edge && can_annotate(s)) {
    const auto [cw, ch] = canvas_of(s, *rect, vw, vh);
    if (annotate::begin_annotate_drag(s.annotate, *rect, at, cw, ch)) {
      close_dwell_menu(s);
      return out;
    }
  }
  if (s.preset_selection && rect && check_button_hit(*s.anchor, *s.cursor, at, vw, vh))
    return commit();
  if (edge) {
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
  annotate::reset_annotate_state(s.annotate);
  s.preset_selection = false;
  s.grabbed_edge.reset();
  s.settled = false;
  press(s, at);
  return out;
}

Effects move_annotation(PickerState& s, PointF at) {
  if (s.closing || !s.annotate.drag) return {};
  s.pointer = at;
  const auto rect = selection_rect(s);
  if (!rect || !annotate::move_annotate_drag(s.annotate, *rect, at)) {
    Effects taken;
    taken.taken = true;
    return taken;
  }
  return Effects::redraw();
}

Effects release_left(PickerState& s, PointF at, bool shift_held, float vw, float vh) {
  if (s.closing) return {};
  s.pointer = at;
  if (s.annotate.drag) {
    const auto rect = selection_rect(s);
    if (rect) annotate::end_annotate_drag(s.annotate, *rect, at);
    s.annotate.drag.reset();
    return Effects::redraw();
  }
  if (s.annotate.color_dialog == annotate::kSquareDrag ||
      s.annotate.color_dialog == annotate::kHueDrag) {
    s.annotate.color_dialog = annotate::kDialogOpen;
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
    // A plain shot goes on for annotation, unless the picker was opened for another outcome;
    // the other modes keep the pending intent.
    if (s.mode == state::ShotPickerMode::Area) {
      out.intent = state::ShotIntent::Annotate;
      out.intent_unless_pending = true;
    }
    return out;
  }
  s.dragging = s.moving = false;
  s.settled = true;
  return Effects::redraw();
}

}  // namespace vexil_ui::windows::screenshots::area_picker

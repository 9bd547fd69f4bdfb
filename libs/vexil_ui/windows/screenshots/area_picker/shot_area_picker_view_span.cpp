// A selection over several displays. The panel where the drag began owns it (the server keeps
// sending that panel the pointer while the button is held, wherever it goes); the panels of the
// other displays it reaches show their parts of it, and while they do, their own pointer and keys
// go to the owner, so the selection is picked, resized and confirmed as one. Points go from one
// panel to another through root pixels: the monitors' scales may differ. A dwell menu that opens
// where the pointer rests on another panel takes the selection over to that panel, which then
// owns it and draws the menu wholly on its own monitor.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRect>
#include <algorithm>
#include <cmath>

#include "vexil_capture/still.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"

namespace vexil_ui::windows::screenshots::area_picker {

QPointF ShotAreaPickerView::to_root_pixels(PointF at) const {
  return QPointF(pos()) + QPointF(at.x, at.y) * devicePixelRatioF();
}

PointF ShotAreaPickerView::from_root_pixels(QPointF at) const {
  const QPointF local = (at - QPointF(pos())) / devicePixelRatioF();
  return {float(local.x()), float(local.y())};
}

std::optional<Area> ShotAreaPickerView::selection_in_pixels() const {
  const std::optional<RectF> rect = selection_rect(state_);
  if (!rect) return std::nullopt;
  const QPointF a = to_root_pixels({rect->x, rect->y});
  const QPointF b = to_root_pixels({rect->x + rect->width, rect->y + rect->height});
  const auto edge = [](double v) { return int(vexil_capture::pixel_edge(v)); };
  const QPoint from(edge(a.x()), edge(a.y()));
  const QPoint to(edge(b.x()), edge(b.y()));
  return Area{from.x(), from.y(), uint32_t(std::max(to.x() - from.x(), 0)),
              uint32_t(std::max(to.y() - from.y(), 0))};
}

void ShotAreaPickerView::share_selection() {
  if (app_.isNull() || state_.span_mirror) return;
  const std::optional<Area> pixels = state_.closing ? std::nullopt : selection_in_pixels();
  bool shared = false;
  for (const auto& handle : app_->shot_area_pickers) {
    auto* other = dynamic_cast<ShotAreaPickerView*>(handle.data());
    if (other == nullptr || other == this) continue;
    if (other->offer_span(*this, pixels)) shared = true;
  }
  if (shared != state_.span_shared) {
    // The size label moves to the display of the selection's corner, or comes back.
    state_.span_shared = shared;
    relayout();
  }
}

bool ShotAreaPickerView::offer_span(ShotAreaPickerView& owner, const std::optional<Area>& pixels) {
  if (state_.closing) return false;
  const bool mine = span_owner_ == &owner;
  // A panel with a selection of its own keeps it.
  if (!mine && (span_owner_ != nullptr || selection_rect(state_))) return false;
  const QRect here(pos(), size() * devicePixelRatioF());
  const bool reaches = pixels && QRect(pixels->x, pixels->y, int(std::max(pixels->width, 1u)),
                                       int(std::max(pixels->height, 1u)))
                                     .intersects(here);
  if (!reaches) {
    if (mine) end_span();
    return false;
  }
  const auto moved = [&](const std::optional<PointF>& p) -> std::optional<PointF> {
    if (!p) return p;
    return from_root_pixels(owner.to_root_pixels(*p));
  };
  const PickerState& o = owner.state_;
  state_.anchor = moved(o.anchor);
  state_.cursor = moved(o.cursor);
  state_.pointer = moved(o.pointer);
  state_.dragging = o.dragging;
  state_.settled = o.settled;
  state_.edge = o.edge;
  state_.edge_dragging = o.edge_dragging;
  state_.span_mirror = true;
  span_owner_ = &owner;
  relayout();
  return true;
}

void ShotAreaPickerView::end_span() {
  span_owner_.clear();
  PickerState& m = state_;
  m.anchor.reset();
  m.cursor.reset();
  m.dragging = m.settled = m.edge_dragging = false;
  m.edge.reset();
  m.span_mirror = false;
  relayout();
}

bool ShotAreaPickerView::another_panel_drags() const {
  if (app_.isNull()) return false;
  for (const auto& handle : app_->shot_area_pickers) {
    const auto* other = dynamic_cast<const ShotAreaPickerView*>(handle.data());
    // A panel showing a part of another's selection copies its drag: the owner tells.
    if (other != nullptr && other != this && !other->state_.span_mirror && !other->state_.closing &&
        other->state_.dragging)
      return true;
  }
  return false;
}

void ShotAreaPickerView::tell_drag() {
  const bool dragging = state_.dragging && !state_.span_mirror;
  if (app_.isNull() || dragging == told_dragging_) return;
  told_dragging_ = dragging;
  for (const auto& handle : app_->shot_area_pickers) {
    auto* other = dynamic_cast<ShotAreaPickerView*>(handle.data());
    if (other != nullptr && other != this) other->relayout();
  }
}

void ShotAreaPickerView::hand_menu_to_pointer_panel() {
  if (app_.isNull() || !state_.span_shared || !state_.dwell_menu_at ||
      !state_.annotate.doc.layers().empty())
    return;
  const PointF at = *state_.dwell_menu_at;
  if (QRectF(rect()).contains(at.x, at.y)) return;
  const QPointF root = to_root_pixels(at);
  for (const auto& handle : app_->shot_area_pickers) {
    auto* other = dynamic_cast<ShotAreaPickerView*>(handle.data());
    if (other == nullptr || other == this || other->span_owner_ != this) continue;
    if (!QRectF(QPointF(other->pos()), QSizeF(other->size()) * other->devicePixelRatioF())
             .contains(root))
      continue;
    // The other panel shows the selection already in its own points: it owns it from now on.
    PickerState& mine = other->state_;
    const auto moved = [&](const PointF& p) { return other->from_root_pixels(to_root_pixels(p)); };
    mine.span_mirror = false;
    mine.settled = state_.settled;
    mine.annotation_on = state_.annotation_on;
    mine.dwell_menu_at = moved(at);
    mine.dwell_point = moved(state_.dwell_point);
    mine.dwell_since = state_.dwell_since;
    mine.dwell_armed = state_.dwell_armed;
    mine.dwell_page = dwell_menu::kPageMain;
    other->span_owner_.clear();
    state_.anchor.reset();
    state_.cursor.reset();
    state_.dwell_menu_at.reset();
    state_.settled = state_.span_shared = state_.annotation_on = false;
    state_.dwell_armed = false;
    other->share_selection();
    other->relayout();
    relayout();
    return;
  }
}

bool ShotAreaPickerView::forward_mouse_to_span_owner(QMouseEvent* event) {
  if (!state_.span_mirror) return false;
  ShotAreaPickerView* owner = span_owner_.data();
  if (owner == nullptr || owner->state_.closing || !owner->isVisible()) {
    end_span();
    return false;
  }
  const PointF there = owner->from_root_pixels(
      to_root_pixels({float(event->position().x()), float(event->position().y())}));
  QMouseEvent moved(event->type(), QPointF(there.x, there.y), event->globalPosition(),
                    event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      owner->mousePressEvent(&moved);
      break;
    case QEvent::MouseButtonDblClick:
      owner->mouseDoubleClickEvent(&moved);
      break;
    case QEvent::MouseButtonRelease:
      owner->mouseReleaseEvent(&moved);
      break;
    default:
      owner->mouseMoveEvent(&moved);
      break;
  }
  return true;
}

bool ShotAreaPickerView::forward_key_to_span_owner(QKeyEvent* event) {
  if (!state_.span_mirror || span_owner_.isNull()) return false;
  span_owner_->keyPressEvent(event);
  return true;
}

}  // namespace vexil_ui::windows::screenshots::area_picker

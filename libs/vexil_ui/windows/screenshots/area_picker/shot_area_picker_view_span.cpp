// A selection over several displays. The panel where the drag began owns it (the server keeps
// sending that panel the pointer while the button is held, wherever it goes); the panels of the
// other displays it reaches show their parts of it, and while they do, their own pointer and keys
// go to the owner, so the selection is picked, resized and confirmed as one.
#include <QKeyEvent>
#include <QMouseEvent>

#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"

namespace vexil_ui::windows::screenshots::area_picker {

namespace {

std::optional<PointF> shifted_by(const std::optional<PointF>& p, QPointF by) {
  if (!p) return p;
  return PointF{p->x + float(by.x()), p->y + float(by.y())};
}

}  // namespace

void ShotAreaPickerView::share_selection() {
  if (app_.isNull() || state_.span_mirror) return;
  const std::optional<RectF> rect = state_.closing ? std::nullopt : selection_rect(state_);
  bool shared = false;
  for (const auto& handle : app_->shot_area_pickers) {
    auto* other = dynamic_cast<ShotAreaPickerView*>(handle.data());
    if (other == nullptr || other == this || other->state_.closing) continue;
    const bool mine = other->span_owner_ == this;
    // A panel with a selection of its own keeps it.
    if (!mine && (other->span_owner_ != nullptr || selection_rect(other->state_))) continue;
    // This panel's view points in the other's: both are windows placed in global points.
    const QPointF by(geometry().topLeft() - other->geometry().topLeft());
    const bool reaches =
        rect && QRectF(rect->x + by.x(), rect->y + by.y(), rect->width, rect->height)
                    .intersects(QRectF(other->rect()));
    if (!reaches) {
      if (mine) other->end_span();
      continue;
    }
    shared = true;
    PickerState& m = other->state_;
    m.anchor = shifted_by(state_.anchor, by);
    m.cursor = shifted_by(state_.cursor, by);
    m.pointer = shifted_by(state_.pointer, by);
    m.dragging = state_.dragging;
    m.settled = state_.settled;
    m.edge = state_.edge;
    m.edge_dragging = state_.edge_dragging;
    m.span_mirror = true;
    other->span_owner_ = this;
    other->relayout();
  }
  if (shared != state_.span_shared) {
    // The size label moves to the display of the selection's corner, or comes back.
    state_.span_shared = shared;
    relayout();
  }
}

void ShotAreaPickerView::end_span() {
  span_owner_.clear();
  PickerState& m = state_;
  m.anchor.reset();
  m.cursor.reset();
  m.dragging = m.settled = m.edge_dragging = false;
  m.edge = kNoEdge;
  m.span_mirror = false;
  relayout();
}

bool ShotAreaPickerView::forward_mouse_to_span_owner(QMouseEvent* event) {
  if (!state_.span_mirror) return false;
  ShotAreaPickerView* owner = span_owner_.data();
  if (owner == nullptr || owner->state_.closing || !owner->isVisible()) {
    end_span();
    return false;
  }
  const QPointF at =
      event->position() + QPointF(geometry().topLeft() - owner->geometry().topLeft());
  QMouseEvent moved(event->type(), at, event->globalPosition(), event->button(), event->buttons(),
                    event->modifiers(), event->pointingDevice());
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

#include "vexil_ui/windows/screenshots/editor/look/shot3d_gestures.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/canvas/navigation.h"
#include "vexil_ui/windows/screenshots/editor/look/shot3d.h"

namespace vexil_ui::windows::screenshots::editor::look {

namespace {

// The properties tab whose canvas gestures aim the shot.
constexpr uint8_t kTab3d = 4;

Point window_point(const QWidget* canvas, QPointF local) {
  const QPointF p = canvas->mapTo(canvas->window(), local);
  return {float(p.x()), float(p.y())};
}

Effects redraw_and_refresh() {
  Effects e;
  e.redraw = true;
  e.refresh = true;
  return e;
}

}  // namespace

Shot3dGestures::Shot3dGestures(AnnotateState& state, std::function<void(const Effects&)> apply,
                               QWidget* canvas)
    : QObject(canvas), state_(state), apply_(std::move(apply)) {
  canvas->installEventFilter(this);
}

bool Shot3dGestures::eventFilter(QObject* target, QEvent* event) {
  auto* canvas = static_cast<QWidget*>(target);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      return press(canvas, static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove:
      return move(canvas, static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
      return release(canvas);
    case QEvent::Wheel:
      return wheel(static_cast<QWheelEvent*>(event));
    default:
      return false;
  }
}

bool Shot3dGestures::press(QWidget* canvas, const QMouseEvent* event) {
  if (state_.props_tab != kTab3d || state_.pose_drag) return false;
  const Point at = window_point(canvas, event->position());
  const bool right = event->button() == Qt::RightButton;
  if (event->button() != Qt::LeftButton && !right) return false;
  if (state_.focus_picking) {
    // Only the left button picks; a right press while picking does nothing.
    if (!right) apply_(pick_focus(state_, canvas::view_to_image(state_, at)));
    return true;
  }
  const bool was_off = !state_.shot3d;
  canvas::begin_pose_drag(state_, at, right || event->modifiers().testFlag(Qt::ShiftModifier));
  if (was_off) state_.preview_dirty = true;
  canvas->setCursor(Qt::ClosedHandCursor);
  apply_(redraw_and_refresh());
  return true;
}

bool Shot3dGestures::move(QWidget* canvas, const QMouseEvent* event) {
  if (!canvas::move_pose_drag(state_, window_point(canvas, event->position()))) return false;
  Effects e;
  e.refresh = true;
  apply_(e);
  return true;
}

bool Shot3dGestures::release(QWidget* canvas) {
  if (!canvas::finish_pose_drag(state_)) return false;
  canvas->unsetCursor();
  Effects e = redraw_and_refresh();
  e.remember_look = true;
  apply_(e);
  return true;
}

bool Shot3dGestures::wheel(const QWheelEvent* event) {
  // Ctrl+wheel zooms in every tab; with 3D off the wheel moves about the canvas as elsewhere.
  if (state_.props_tab != kTab3d || !state_.shot3d ||
      event->modifiers().testFlag(Qt::ControlModifier))
    return false;
  const QPoint pixels = event->pixelDelta();
  const bool lines = pixels.isNull();
  const float dy = lines ? -float(event->angleDelta().y()) / 120.0f : -float(pixels.y());
  if (canvas::lift_by_scroll(state_, dy, lines)) apply_(apply_shot3d(state_));
  return true;
}

}  // namespace vexil_ui::windows::screenshots::editor::look

// The 3D tab's gestures on the canvas: while the tab is shown, a left drag turns the shot, a
// Shift or right drag shifts it, a drag that hardly moved is taken back, the wheel raises or
// lowers it, and while focus picking a click sets the focus point. It filters the canvas's
// pointer events ahead of the drawing tools and lets everything else through.
#pragma once

#include <QObject>
#include <functional>

#include "vexil_ui/windows/screenshots/editor/effects.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

class QMouseEvent;
class QWheelEvent;
class QWidget;

namespace vexil_ui::windows::screenshots::editor::look {

class Shot3dGestures : public QObject {
 public:
  // Filters `canvas`'s events; `apply` carries out what a gesture changed.
  Shot3dGestures(AnnotateState& state, std::function<void(const Effects&)> apply, QWidget* canvas);

 protected:
  bool eventFilter(QObject* target, QEvent* event) override;

 private:
  bool press(QWidget* canvas, const QMouseEvent* event);
  bool move(QWidget* canvas, const QMouseEvent* event);
  bool release(QWidget* canvas);
  bool wheel(const QWheelEvent* event);

  AnnotateState& state_;
  std::function<void(const Effects&)> apply_;
};

}  // namespace vexil_ui::windows::screenshots::editor::look

// Our windows after the screens change (a resolution set through RandR, a display unplugged): a
// window that no longer lies within the screens is moved onto the one it overlaps most, inside
// its visible frame. Windows that place themselves by a rule of their own (the capture bar at the
// bottom edge) follow that rule first; this only catches what is left outside.
#pragma once

#include <QPoint>
#include <QRect>
#include <optional>
#include <vector>

class QWidget;

namespace vexil_ui::windows::screen_fit {

// The new top-left of a window whose frame is `frame` among screens whose visible frames are
// `screens`; none when the frame lies within them already, or when there are no screens. The
// window goes to the screen it overlaps most (the nearest one when it overlaps none), as close
// to where it was as fits; a window larger than that screen keeps its top-left corner on it.
std::optional<QPoint> fitted_origin(const QRect& frame, const std::vector<QRect>& screens);

// Keeps `window` within the screens from now on, whenever they change. Main thread only.
void follow(QWidget* window);

}  // namespace vexil_ui::windows::screen_fit

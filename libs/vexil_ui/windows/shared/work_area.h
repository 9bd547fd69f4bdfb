// The room our windows may take on a screen: what the window manager leaves beside docks and
// panels (its work area), less the edges the docks reserve where the manager announces no work
// area (i3), and within the root window. Main thread.
#pragma once

#include <QRect>

class QScreen;
class QWidget;

namespace vexil_ui::windows {

// In points; an empty rectangle without a screen.
QRect work_area(const QScreen* screen);
// The work area of the monitor `window` stands on; the primary's while it is absent or hidden.
QRect work_area_of(const QWidget* window);

}  // namespace vexil_ui::windows

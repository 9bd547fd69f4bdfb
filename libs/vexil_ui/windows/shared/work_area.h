// The room our windows may take on a screen: what the window manager leaves beside docks and
// panels (its work area), less the edges the docks reserve where the manager announces no work
// area (i3), and within the root window. Main thread.
#pragma once

#include <QRect>

class QScreen;

namespace vexil_ui::windows {

// In points; an empty rectangle without a screen.
QRect work_area(const QScreen* screen);

}  // namespace vexil_ui::windows

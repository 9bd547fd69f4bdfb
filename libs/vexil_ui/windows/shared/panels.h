// The program's small panels on screen: each placed in the visible frame of its screen (the pure
// positions of placement.h), marked for the capture exclusion (exclusion.h) and raised without
// activation at its level (x11/win.h). Under another platform or off the main thread each does
// nothing but apply a bar's or panel's size.
#pragma once

#include <QRectF>
#include <cstdint>
#include <optional>

#include "vexil_app/settings/enums.h"

class QRect;
class QScreen;
class QWidget;

namespace vexil_ui::windows {

// The room our bars, cards and toasts may use on `screen`, in points: the work area the window
// manager announces, less the edges docks and panels reserve (their struts, read from the server:
// with several monitors Qt's available geometry is the whole monitor, and i3 announces no work
// area), inside the root window.
QRect work_area(const QScreen* screen);

// Panels: placed in the visible frame of their screen, styled, raised without activation.
void place_toast_window(QWidget* window);
void place_overlay_window(QWidget* window, vexil_app::settings::ShotOverlayCorner corner,
                          double offset);
void setup_badge_window(QWidget* window, const QRectF& target);
void style_bar_window(QWidget* window, float width, float height);

// The bounds of the first screen that holds (x, y) (left/top edges in, right/bottom out); the
// first screen's size at (0, 0) when none does.
std::optional<QRectF> screen_frames(double x, double y);

}  // namespace vexil_ui::windows

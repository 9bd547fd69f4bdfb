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

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows {

// Panels: placed in the visible frame of their screen, styled, raised without activation.
void place_toast_window(QWidget* window);
void place_overlay_window(QWidget* window, vexil_app::settings::ShotOverlayCorner corner,
                          double offset);
void setup_badge_window(QWidget* window, const QRectF& target);
// A bar of `app`'s: noted as its bar window and marked by its sharing flags.
void style_bar_window(state::AppState& app, QWidget* window, float width, float height);

// Sets `bar` up as one of the program's bars: a frameless tool window above the others that never
// takes focus (its tips still show) and stays out of the task bar, deleted when closed, whose
// labels lend the keyboard for copying their text; translucent under a compositing manager.
// Answers whether it is translucent.
bool set_up_bar_window(QWidget* bar);

// The bounds of the first screen that holds (x, y) (left/top edges in, right/bottom out); the
// first screen's size at (0, 0) when none does.
std::optional<QRectF> screen_frames(double x, double y);

}  // namespace vexil_ui::windows

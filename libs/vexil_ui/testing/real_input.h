// Input for the program's windows as a user gives it, through the X server: the pointer moved and
// its button pressed by XTest at a widget's place where the server has its window, keys typed the
// same way (they go wherever the server has the keyboard focus), the focus as the server has it,
// and the clipboard as another client reads it.
#pragma once

#include <QPoint>
#include <QString>
#include <cstdint>
#include <optional>

class QWidget;

namespace vexil_capture::testing {
class XTestInput;
}

namespace vexil_ui::testing {

// The point `at` of `widget` on the root window, its window where the server has it (Qt's idea of
// a managed tool window's place can lag behind the window manager's).
QPoint root_point(const QWidget* widget, QPoint at);
// A press of the left button at `from` of `widget`, moved to `to` with it held, let go there; the
// event loop runs between the steps.
void real_drag(vexil_capture::testing::XTestInput& input, const QWidget* widget, QPoint from,
               QPoint to);
// The same in ten steps, the event loop running after each, as a hand drags a window.
void real_slow_drag(vexil_capture::testing::XTestInput& input, const QWidget* widget, QPoint from,
                    QPoint to);
void real_click(vexil_capture::testing::XTestInput& input, const QWidget* widget, QPoint at);
// A point inside the shape of `widget` with no child under it but a plain box of its layout
// (where a bar is taken to be dragged), looked for along its middle row, then 6 from its top and
// bottom edges.
std::optional<QPoint> empty_point(const QWidget* widget);
// Ctrl+C typed on the keyboard.
void real_copy(vexil_capture::testing::XTestInput& input);
// The X window that has the keyboard focus, asked on a connection of its own (0 for none).
uint32_t focused_window();
// The clipboard's text as another client (xclip) reads it; the event loop serves our own.
QString clipboard_text();

}  // namespace vexil_ui::testing

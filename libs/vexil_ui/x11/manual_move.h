// Moving a frameless window with the pointer: the window manager's move (_NET_WM_MOVERESIZE),
// else the program's own, for when no window manager takes the move over (none runs, or it
// refuses the message).
#pragma once

#include <QPoint>
#include <optional>

class QWidget;

namespace vexil_ui::x11 {

// From the press now under way until the button goes up, `window` follows the pointer, keeping
// the point under it where it was grabbed: at `pressed` (global) when given, else where the pointer
// is now. Main thread.
void move_with_pointer(QWidget* window, std::optional<QPoint> pressed = std::nullopt);

// Starts a system move of the window from the current button press.
void drag_window_with_event(QWidget* window);
// The pointer on the root window, in the server's pixels; none without a connection.
std::optional<QPoint> pointer_on_root();
// Moves the window with the pointer, the button held since a press at `pressed` (global, Qt's
// coordinates; `pressed_on_root` the same point in the server's pixels): the window manager's
// move, else the program's own, as from that press, so the point pressed catches up with the
// pointer and stays under it.
void drag_window_from(QWidget* window, QPoint pressed, std::optional<QPoint> pressed_on_root);

}  // namespace vexil_ui::x11

// Moving a frameless window with the pointer by the program itself, for when no window manager
// takes the move over (none runs, or it refuses _NET_WM_MOVERESIZE).
#pragma once

class QWidget;

namespace vexil_ui::x11 {

// From the press now under way until the button goes up, `window` follows the pointer, keeping
// the point under it where it was grabbed. Main thread.
void move_with_pointer(QWidget* window);

}  // namespace vexil_ui::x11

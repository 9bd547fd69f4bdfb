// What kind of window the desktop is told a window of ours is (_NET_WM_WINDOW_TYPE), where Qt
// gives a popup of its own the ordinary type: window managers, compositors and whoever looks at
// the screen then treat it as the menu it is.
#pragma once

class QWidget;

namespace vexil_ui::x11 {

// Marks the window as a menu dropped from a button. Before the window is mapped; main thread.
void mark_dropdown_menu(QWidget* window);

}  // namespace vexil_ui::x11

// Windows kept above the others when no window manager does it: a manager keeps a window that
// asks to stay on top (_NET_WM_STATE_ABOVE) over the rest, but with none running any window
// mapped or raised later covers it.
#pragma once

class QWidget;

namespace vexil_ui::x11 {

// While no window manager runs, `window` goes back above every normal window (of any program)
// that is mapped or raised over it; windows that bypass the manager (menus, pickers) stay above
// it. Nothing under a window manager. Main thread.
void keep_above_without_manager(QWidget* window);

}  // namespace vexil_ui::x11

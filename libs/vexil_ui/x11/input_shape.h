// Where a window of the program takes the pointer.
#pragma once

class QWidget;

namespace vexil_ui::x11 {

// Lets every click through the window to the one below (`through`), or makes the window take the
// pointer over all of its shape again. Qt's own way back sets an input shape of the window's size
// at that moment, which the window keeps when it grows later: a panel back from a smaller form
// would take clicks only where the smaller window stood. Here the input shape is taken away, so
// the window takes the pointer wherever it is drawn, whatever its size from now on.
void set_click_through(QWidget* window, bool through);

}  // namespace vexil_ui::x11

#pragma once

class QApplication;

namespace vexil_ui::testing {

// The one QApplication of an X11 test executable, on the xcb platform of $DISPLAY.
QApplication& x11_qt_app();

}  // namespace vexil_ui::testing

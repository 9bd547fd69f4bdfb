#pragma once

class QApplication;

namespace vexil_ui::testing {

// The one QApplication of a test executable, created on first use on the offscreen platform.
QApplication& qt_app();

}  // namespace vexil_ui::testing

#pragma once

class QApplication;

namespace vexil_ui::testing {

// The one QApplication of a test executable, created on first use on the offscreen platform.
QApplication& qt_app();

}  // namespace vexil_ui::testing

namespace vexil_ui::testing {

// A member to put first in a fixture, so the QApplication exists before any QObject member.
struct QtAppFirst {
  QtAppFirst() { qt_app(); }
};

}  // namespace vexil_ui::testing

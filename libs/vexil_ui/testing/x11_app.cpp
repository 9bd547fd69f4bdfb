#include "vexil_ui/testing/x11_app.h"

#include <QApplication>
#include <cstdlib>

namespace vexil_ui::testing {

QApplication& x11_qt_app() {
  static QApplication* app = []() -> QApplication* {
    // Another fixture of the executable may have made it already.
    if (auto* made = qobject_cast<QApplication*>(QCoreApplication::instance())) return made;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "vexil_ui_x11_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace vexil_ui::testing

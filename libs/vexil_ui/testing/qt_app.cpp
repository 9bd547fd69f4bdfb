#include "vexil_ui/testing/qt_app.h"

#include <QApplication>
#include <cstdlib>

namespace vexil_ui::testing {

QApplication& qt_app() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Off screen means no X server either: the program's own connections (the global key watch,
    // pointer queries) would otherwise follow the keys and clicks of whoever uses the display.
    unsetenv("DISPLAY");
    static int argc = 1;
    static char name[] = "vexil_ui_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace vexil_ui::testing

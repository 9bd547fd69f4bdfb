#include "vexil_ui/testing/x11_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <cstdlib>

#include "vexil_ui/testing/wait.h"
#include "vexil_ui/x11/screens.h"

namespace vexil_ui::testing {
namespace {

// After each test: windows of ours it left on the screen (a toast waiting for its time, a bar)
// leave it, or they would be in the next test's pictures of the screen and under its pointer.
class WindowsLeftShown : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (QCoreApplication::instance() == nullptr) return;
    bool hid = false;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // The tray icon's window stays: later tests use the tray.
      if (!w->isVisible() || w->inherits("QSystemTrayIconSys")) continue;
      w->hide();
      hid = true;
    }
    // The unmaps reach the server before the next test looks at it.
    if (hid) QCoreApplication::processEvents();
  }
};

}  // namespace

QApplication& x11_qt_app() {
  static QApplication* app = []() -> QApplication* {
    ::testing::UnitTest::GetInstance()->listeners().Append(new WindowsLeftShown);
    finish_lanes_at_program_end();
    // Another fixture of the executable may have made it already.
    if (auto* made = qobject_cast<QApplication*>(QCoreApplication::instance())) return made;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "vexil_ui_x11_tests";
    static char* argv[] = {name, nullptr};
    auto* made = new QApplication(argc, argv);
    x11::follow_screen_scales();
    return made;
  }();
  return *app;
}

}  // namespace vexil_ui::testing

#include "vexil_ui/testing/qt_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

#include "vexil_capture/x11/connection.h"
#include "vexil_ui/testing/wait.h"

namespace vexil_ui::testing {
namespace {

// After each test: fails the test when it left behind what takes the input of every later test in
// the program (a popup or modal window still open, a button held, an application-wide filter
// that swallows presses), then puts the screen back as the next test expects it.
class InputLeftTaken : public ::testing::EmptyTestEventListener {
 public:
  InputLeftTaken() : start_(QCursor::pos()) {}

 private:
  const QPoint start_;

  void OnTestEnd(const ::testing::TestInfo&) override {
    if (QCoreApplication::instance() == nullptr) return;
    if (QWidget* popup = QApplication::activePopupWidget())
      ADD_FAILURE() << "a popup was left open: " << popup->metaObject()->className();
    if (QWidget* modal = QApplication::activeModalWidget())
      ADD_FAILURE() << "a modal window was left open: " << modal->metaObject()->className();
    if (const Qt::MouseButtons held = QGuiApplication::mouseButtons(); held != Qt::NoButton) {
      ADD_FAILURE() << "a mouse button was left pressed (a press sent without its release)";
      // Released here, so only the test that left it fails.
      QWindow window;
      window.resize(2, 2);
      for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        if (held & b) QTest::mouseRelease(&window, b, {}, QPoint(1, 1));
    }
    struct Probe : QWidget {
      int presses = 0;
      void mousePressEvent(QMouseEvent*) override { ++presses; }
    } probe;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&probe, &press);
    if (probe.presses != 1)
      ADD_FAILURE() << "an application-wide event filter left installed takes right presses";
    // Work a test left on the worker lanes (a copy made as its editor closed) shows its outcome
    // now, while that test's windows are hidden, not as a toast in the middle of a later test.
    (void)settle(3000);
    // Windows a test left on screen (a toast that waits for its time, a mini window) go off it:
    // on the offscreen screen the pointer's moves reach the top window under them, which would
    // be one of these instead of the next test's window.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) w->hide();
    // The pointer goes back where the program found it: menus open where it is.
    if (QCursor::pos() != start_) QCursor::setPos(start_);
  }
};

}  // namespace

QApplication& qt_app() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Off screen means no X server either: the program's own connections (the global key watch,
    // pointer queries) would otherwise follow the keys and clicks of whoever uses the display.
    unsetenv("DISPLAY");
    vexil_capture::x11::use_display("");
    static int argc = 1;
    static char name[] = "vexil_ui_tests";
    static char* argv[] = {name, nullptr};
    auto* app = new QApplication(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new InputLeftTaken);
    finish_lanes_at_program_end();
    return app;
  }();
  return *app;
}

}  // namespace vexil_ui::testing

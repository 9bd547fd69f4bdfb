// Keyboard focus shows on screen: each Tab through a Settings page changes the pixels around the
// control that takes the focus, in the light and the dark theme.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

#include "vexil_app/settings/settings.h"
#include "vexil_core/testing/servers.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/app/settings/opener.h"
#include "vexil_ui/windows/app/settings/settings_view.h"

namespace vexil_ui::windows::app::settings {
namespace {

namespace vt = vexil_ui::testing;

// What the screen shows around `w` (a few pixels beyond its edges, where a ring goes).
QImage on_screen(const QWidget* w) {
  const QRect area(w->mapToGlobal(QPoint(-4, -4)), w->size() + QSize(8, 8));
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

TEST(SettingsFocusX11, TabChangesTheFocusedControlsPixels) {
  vt::x11_qt_app();
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  widgets::set_animations_enabled(false);
  vt::ScopedAppState app(vt::ScopedAppState::fixed_services());
  app->settings.screenshot.takeover_prompted = true;
  using vexil_app::settings::ThemeMode;
  for (ThemeMode theme : {ThemeMode::Light, ThemeMode::Dark}) {
    SCOPED_TRACE(theme == ThemeMode::Light ? "light" : "dark");
    app->settings.general.theme = theme;
    open_settings_page(*app, SettingsPage::General);
    SettingsView* view = qobject_cast<SettingsView*>(app->settings_window.data());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    app->notify();
    vt::run_for(50);

    int changed = 0;
    QWidget* previous = nullptr;
    for (int step = 0; step < 8; ++step) {
      // The control the next Tab focuses, seen before it has the focus.
      QWidget* from = QApplication::focusWidget();
      QWidget* next = from != nullptr ? from->nextInFocusChain() : view;
      while (next != nullptr && next != from && !(next->focusPolicy() & Qt::TabFocus &&
                                                  next->isVisible() && next->isEnabled()))
        next = next->nextInFocusChain();
      ASSERT_NE(next, nullptr);
      const QImage before = on_screen(next);
      QTest::keyClick(from != nullptr ? from : view, Qt::Key_Tab);
      QWidget* focused = QApplication::focusWidget();
      ASSERT_NE(focused, nullptr);
      ASSERT_NE(focused, previous);
      EXPECT_EQ(focused, next) << focused->objectName().toStdString();
      const bool shows = vt::wait_for([&] { return on_screen(focused) != before; }, 3000);
      EXPECT_TRUE(shows) << "no change on screen around "
                         << focused->metaObject()->className() << " "
                         << focused->objectName().toStdString();
      changed += shows ? 1 : 0;
      previous = focused;
    }
    EXPECT_EQ(changed, 8);
    view->close();
    vt::run_for(10);
  }
}

}  // namespace
}  // namespace vexil_ui::windows::app::settings

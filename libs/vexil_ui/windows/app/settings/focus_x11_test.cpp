// Keyboard focus shows on screen: each Tab through a Settings page changes the pixels around the
// control that takes the focus, in the light and the dark theme.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <string>
#include <vector>

#include "vexil_app/settings/settings.h"
#include "vexil_core/testing/servers.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/app/settings/focus_ring.h"
#include "vexil_ui/windows/app/settings/kit.h"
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
      while (next != nullptr && next != from &&
             !(next->focusPolicy() & Qt::TabFocus && next->isVisible() && next->isEnabled()))
        next = next->nextInFocusChain();
      ASSERT_NE(next, nullptr);
      const QImage before = on_screen(next);
      QTest::keyClick(from != nullptr ? from : view, Qt::Key_Tab);
      QWidget* focused = QApplication::focusWidget();
      ASSERT_NE(focused, nullptr);
      ASSERT_NE(focused, previous);
      EXPECT_EQ(focused, next) << focused->objectName().toStdString();
      const bool shows = vt::wait_for([&] { return on_screen(focused) != before; }, 3000);
      EXPECT_TRUE(shows) << "no change on screen around " << focused->metaObject()->className()
                         << " " << focused->objectName().toStdString();
      changed += shows ? 1 : 0;
      previous = focused;
    }
    EXPECT_EQ(changed, 8);
    view->close();
    vt::run_for(10);
  }
}

// On every page Tab goes through the controls as the page reads: top to bottom, and left to
// right within a row; no scroll area takes a stop of its own.
TEST(SettingsFocusX11, TabFollowsTheReadingOrderOnEveryPage) {
  vt::x11_qt_app();
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  widgets::set_animations_enabled(false);
  vt::ScopedAppState app(vt::ScopedAppState::fixed_services());
  app->settings.screenshot.takeover_prompted = true;
  for (std::size_t i = 0; i < kPageCount; ++i) {
    const auto page = static_cast<SettingsPage>(i);
    SCOPED_TRACE(std::string(page_name(page)));
    open_settings_page(*app, page);
    SettingsView* view = qobject_cast<SettingsView*>(app->settings_window.data());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    vt::run_for(20);
    QWidget* content = view->page_widget(page);
    ASSERT_NE(content, nullptr);
    // The page's stops, in the order Tab visits them.
    std::vector<QWidget*> stops;
    QWidget* at = view;
    for (int n = 0; n < 2000; ++n) {
      at = at->nextInFocusChain();
      if (at == view) break;
      if (auto* area = qobject_cast<QScrollArea*>(at);
          area != nullptr && area->widget() == content && (area->focusPolicy() & Qt::TabFocus))
        ADD_FAILURE() << "the page's scroll area is a stop";
      if ((at->focusPolicy() & Qt::TabFocus) && at->isVisible() && at->isEnabled() &&
          content->isAncestorOf(at))
        stops.push_back(at);
    }
    ASSERT_FALSE(stops.empty());
    for (std::size_t k = 1; k < stops.size(); ++k) {
      const QRect a(stops[k - 1]->mapTo(content, QPoint(0, 0)), stops[k - 1]->size());
      const QRect b(stops[k]->mapTo(content, QPoint(0, 0)), stops[k]->size());
      // The same row: the two overlap in height; else the later one is lower.
      const bool same_row = b.top() < a.bottom() && a.top() < b.bottom();
      EXPECT_TRUE(same_row ? b.left() >= a.left() : b.top() >= a.bottom())
          << stops[k - 1]->objectName().toStdString() << " then "
          << stops[k]->objectName().toStdString();
    }
  }
  if (QWidget* v = app->settings_window.data()) v->close();
  vt::run_for(10);
}

// A label clicked to select its text takes the focus for Ctrl+C but gets no ring; Tab from it
// rings the next control.
TEST(SettingsFocusX11, AClickedLabelGetsNoRing) {
  vt::x11_qt_app();
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  widgets::set_animations_enabled(false);
  vt::ScopedAppState app(vt::ScopedAppState::fixed_services());
  app->settings.screenshot.takeover_prompted = true;
  open_settings_page(*app, SettingsPage::General);
  SettingsView* view = qobject_cast<SettingsView*>(app->settings_window.data());
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
  view->activateWindow();
  ASSERT_TRUE(vt::wait_for([&] { return view->isActiveWindow(); }, 3000));
  auto* ring = view->findChild<FocusRing*>(QStringLiteral("settings-focus-ring"));
  ASSERT_NE(ring, nullptr);
  Label* label = nullptr;
  for (Label* l : view->page_widget(SettingsPage::General)->findChildren<Label*>())
    if (label == nullptr && l->isVisible() && !l->text().empty()) label = l;
  ASSERT_NE(label, nullptr);
  QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(2, label->height() / 2));
  ASSERT_TRUE(vt::wait_for([&] { return QApplication::focusWidget() == label; }, 3000));
  EXPECT_EQ(ring->target(), nullptr);
  EXPECT_FALSE(ring->isVisible());
  QTest::keyClick(label, Qt::Key_Tab);
  ASSERT_TRUE(vt::wait_for([&] { return QApplication::focusWidget() != label; }, 3000));
  EXPECT_EQ(ring->target(), QApplication::focusWidget());
  EXPECT_TRUE(ring->isVisible());
  view->close();
  vt::run_for(10);
}

}  // namespace
}  // namespace vexil_ui::windows::app::settings

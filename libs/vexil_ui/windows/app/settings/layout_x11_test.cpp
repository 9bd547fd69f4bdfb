// Every page of the settings window fits the body's width: at the smallest window and at the
// usual size, in English and Chinese, with the item chips of "Hide system icons" shown, no control
// lies past the body's right edge and no button's text is cut. In a narrow tile of a tiling
// manager a page may scroll sideways instead, and then no control lies past its own right edge.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <algorithm>

#include "vexil_app/settings/settings.h"
#include "vexil_core/testing/servers.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/no_animations.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/app/settings/kit.h"
#include "vexil_ui/windows/app/settings/opener.h"
#include "vexil_ui/windows/app/settings/settings_view.h"

namespace vexil_ui::windows::app::settings {
namespace {

namespace vt = vexil_ui::testing;

// The controls of a page: buttons (chips, switches, tabs of a group), fields and chip groups.
bool is_control(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
         dynamic_cast<const ChipGroup*>(w) != nullptr;
}

TEST(SettingsLayoutX11, EveryControlOfEveryPageLiesInsideTheBody) {
  vt::x11_qt_app();
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  const vexil_ui::testing::NoAnimations no_animations;
  vt::ScopedAppState app(vt::ScopedAppState::fixed_services());
  app->settings.screenshot.takeover_prompted = true;
  app->settings.recording.hide_system_icons = true;
  app->settings.screenshot.save_dir = "/home/someone/Pictures/Screenshots/Work/2026/December";
  SettingsView* view = open_settings(*app);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view));

  const SettingsPage pages[] = {
      SettingsPage::General,       SettingsPage::Recording, SettingsPage::Screenshot,
      SettingsPage::Editing,       SettingsPage::Export,    SettingsPage::Shortcuts,
      SettingsPage::Transcription, SettingsPage::Ai,        SettingsPage::Advanced};
  for (const char* locale : {"en-US", "zh-CN"}) {
    i18n::manager::init(std::string(locale));
    // A narrow tile of a tiling manager too, which leaves no room for the tabs' names.
    for (QSize size : {QSize(320, 520), QSize(380, 600), QSize(720, 520), QSize(900, 700)}) {
      // A tiling manager gives the window its tile whatever the minimum it asks for.
      const QSize minimum = view->minimumSize();
      view->setMinimumSize(0, 0);
      view->resize(size);
      view->setMinimumSize(minimum.boundedTo(size));
      for (SettingsPage page : pages) {
        SCOPED_TRACE(std::string(locale) + " " + std::to_string(size.width()) + "x" +
                     std::to_string(size.height()) + " page " + std::string(page_name(page)));
        view->show_page(page);
        // Every group of the shortcuts page.
        for (uint8_t group = 0; group < (page == SettingsPage::Shortcuts ? 3 : 1); ++group) {
          if (page == SettingsPage::Shortcuts) view->select_shortcut_tab(group);
          QWidget* content = view->page_widget(page);
          ASSERT_NE(content, nullptr);
          auto* scroll = qobject_cast<QScrollArea*>(content->parentWidget()->parentWidget());
          ASSERT_NE(scroll, nullptr);
          // Layouts settle over a few turns of the loop.
          for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
          }
          // In a narrow tile a page wider than the body scrolls sideways; otherwise it fits.
          const bool narrow = size.width() < 640;
          const int body = scroll->viewport()->width();
          if (narrow) {
            EXPECT_EQ(content->width() > body, scroll->horizontalScrollBar()->isVisible());
            EXPECT_GE(content->width(), body);
          } else {
            EXPECT_LE(content->width(), body);
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
          }
          const int room = std::max(body, content->width());
          for (QWidget* w : content->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(content) || !is_control(w)) continue;
            const QRect r(w->mapTo(content, QPoint(0, 0)), w->size());
            EXPECT_GE(r.left(), 0) << w->objectName().toStdString();
            EXPECT_LE(r.right(), room - 1)
                << w->objectName().toStdString() << " ends at " << r.right() << " of " << room;
            // A chip's or button's text fits it.
            if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty()) {
              QFont f = b->font();
              f.setWeight(QFont::Medium);
              EXPECT_LE(QFontMetrics(f).horizontalAdvance(b->text()), b->width())
                  << b->objectName().toStdString() << " \"" << b->text().toStdString() << "\"";
            }
          }
        }
      }
    }
  }
  i18n::manager::init(std::nullopt);
  view->close();
  QTest::qWait(0);
}

}  // namespace
}  // namespace vexil_ui::windows::app::settings

// The clean-desktop menu without a window system: five rows with their labels, empty check
// slots by default, and a row clicked twice writing settings.json twice with the value back.
#include "vexil_ui/windows/recordings/capture_bar/clean_menu.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QToolButton>
#include <atomic>
#include <memory>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/windows/recordings/capture_bar/menu.h"

namespace vexil_ui::windows::recordings::capture_bar {
namespace {

TEST(CleanDesktopMenu, RowsFlipTheirSettingOneSaveEach) {
  testing::QtAppFirst qt;
  i18n::manager::init(std::string("en-US"));
  auto saves = std::make_shared<std::atomic<int>>(0);
  auto last_dock = std::make_shared<std::atomic<bool>>(false);
  state::StateServices s = testing::ScopedAppState::fixed_services();
  s.save_settings =
      [saves, last_dock](
          const vexil_app::settings::Settings& settings) -> vexil_core::Result<void, std::string> {
    ++*saves;
    *last_dock = settings.recording.hide_dock;
    return {};
  };
  testing::ScopedAppState app(s);
  DropdownView menu(*app, DropdownKind::CleanDesktop);
  EXPECT_EQ(menu.findChild<QLabel*>(QStringLiteral("clean-hint"))->text(),
            QStringLiteral("Only applies when recording a full display. Changes revert when you "
                           "stop."));
  const char* ids[] = {"clean-desk", "clean-dock", "clean-menubar", "clean-apps",
                       "clean-sys-icons"};
  const char* labels[] = {"Hide desktop files", "Hide Dock", "Hide menu bar", "Hide other apps",
                          "Hide system icons"};
  for (int i = 0; i < 5; ++i) {
    auto* row = menu.findChild<QToolButton*>(QString::fromLatin1(ids[i]));
    ASSERT_NE(row, nullptr) << ids[i];
    EXPECT_EQ(row->text(), QString::fromUtf8(labels[i]));
    EXPECT_EQ(row->height(), 28);
  }
  auto* dock = menu.findChild<QToolButton*>(QStringLiteral("clean-dock"));
  const QImage off = dock->icon().pixmap(14, 14).toImage();
  dock->click();
  app->flush_settings();
  EXPECT_TRUE(app->settings.recording.hide_dock);
  EXPECT_TRUE(last_dock->load());
  EXPECT_NE(dock->icon().pixmap(14, 14).toImage(), off) << "the check mark shows";
  dock->click();
  app->flush_settings();
  EXPECT_FALSE(app->settings.recording.hide_dock);
  EXPECT_FALSE(last_dock->load());
  EXPECT_EQ(saves->load(), 2);
  EXPECT_FALSE(app->settings.recording.hide_desktop_icons) << "only its own setting";
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::capture_bar

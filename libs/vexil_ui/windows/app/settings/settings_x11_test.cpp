// The settings window in the launched program under X11: opened from the tray menu, turned to a
// page by a glimmet: link, switching the language of the window and the tray menu, writing the
// autostart entry. With VEXIL_SETTINGS_SHOTS set, the pages are saved there as PNGs in both
// themes and both languages.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "vexil_core/channel.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/run/run.h"
#include "vexil_ui/run/url_task.h"
#include "vexil_ui/testing/launched_app.h"
#include "vexil_ui/testing/tray_host.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/app/settings/autostart.h"
#include "vexil_ui/windows/app/settings/settings_view.h"

namespace {

namespace stdfs = std::filesystem;
using namespace vexil_ui;
using windows::app::settings::SettingsPage;
using windows::app::settings::SettingsView;

using SettingsX11 = vexil_ui::testing::LaunchedAppTest;

TEST_F(SettingsX11, TrayLinkLanguageAndLogin) {
  vexil_ui::testing::TrayHost tray;
  ASSERT_TRUE(tray.ok());
  auto [sender, receiver] = vexil_core::channel<std::string>();
  auto context = run::launch(std::move(receiver), hooks());
  state::AppState* app = &context->state();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
    tray.pump(10);
    return tray_action("menu-settings") != nullptr;
  }));

  tray_action("menu-settings")->trigger();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return app->settings_window.data() != nullptr; }));
  auto* view = qobject_cast<SettingsView*>(app->settings_window.data());
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
  EXPECT_EQ(view->page(), SettingsPage::Screenshot);

  ASSERT_TRUE(sender.send("glimmet://open-settings?tab=general"));
  run::wake_url_task();  // as a hand-off does: the task has no timer
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return view->page() == SettingsPage::General; }));
  EXPECT_EQ(app->settings_window.data(), view);
  EXPECT_EQ(app->app_window_count, 1u);

  view->findChild<QAbstractButton*>("locale-2")->click();
  EXPECT_EQ(view->windowTitle(), QString::fromUtf8("Glimmet 设置"));
  ASSERT_NE(tray_action("menu-settings"), nullptr);
  EXPECT_EQ(tray_action("menu-settings")->text(), QString::fromUtf8("设置…"));

  view->findChild<QAbstractButton*>("login")->click();
  const stdfs::path entry = windows::app::settings::autostart::entry_path();
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return stdfs::exists(entry); }));

  // The pages as they look, for a person to judge.
  if (const char* out = std::getenv("VEXIL_SETTINGS_SHOTS")) {
    QDir().mkpath(QString::fromLocal8Bit(out));
    struct Look {
      const char* name;
      vexil_app::settings::ThemeMode theme;
      const char* locale;
    } looks[] = {{"light-en", vexil_app::settings::ThemeMode::Light, "en-US"},
                 {"dark-en", vexil_app::settings::ThemeMode::Dark, "en-US"},
                 {"light-zh", vexil_app::settings::ThemeMode::Light, "zh-CN"},
                 {"dark-zh", vexil_app::settings::ThemeMode::Dark, "zh-CN"}};
    for (const Look& look : looks) {
      i18n::manager::apply(std::string(look.locale));
      app->settings.general.theme = look.theme;
      app->notify();
      for (SettingsPage page :
           {SettingsPage::General, SettingsPage::Recording, SettingsPage::Screenshot,
            SettingsPage::Editing, SettingsPage::Export, SettingsPage::Shortcuts,
            SettingsPage::Transcription, SettingsPage::Ai, SettingsPage::Advanced}) {
        view->show_page(page);
        QTest::qWait(50);
        const QString file =
            QString::fromLocal8Bit(out) +
            QStringLiteral("/%1-%2.png").arg(look.name).arg(static_cast<int>(page));
        EXPECT_TRUE(view->grab().save(file));
      }
    }
  }
  view->close();
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return app->app_window_count == 0u; }))
      << app->app_window_count;
}

}  // namespace

#include "vexil_ui/windows/app/settings/settings_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QInputMethodEvent>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_core/process.h"
#include "vexil_ui/flow/hotkeys.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/status_item.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/no_animations.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/text/ime.h"
#include "vexil_ui/text/input_line.h"
#include "vexil_ui/text/selectable.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/app/settings/autostart.h"
#include "vexil_ui/windows/app/settings/fields.h"
#include "vexil_ui/windows/app/settings/kit.h"
#include "vexil_ui/windows/app/settings/opener.h"
#include "vexil_ui/windows/shared/toast/toast.h"
#include "vexil_ui/x11/hotkeys.h"

namespace vexil_ui::windows::app::settings {
namespace {

using vexil_app::settings::Settings;
using vexil_app::settings::SettingsIoError;
namespace stdfs = std::filesystem;

using vexil_ui::testing::run_for;

// The saves the writer thread made, in order; a failing writer when asked.
struct Saves {
  std::mutex mutex;
  std::vector<Settings> saved;
  bool fail = false;

  state::StateServices services() {
    state::StateServices s = vexil_ui::testing::ScopedAppState::fixed_services();
    s.save_settings =
        [this](const Settings& settings) -> vexil_core::Result<void, SettingsIoError> {
      std::lock_guard lock(mutex);
      saved.push_back(settings);
      if (fail) return vexil_core::err(SettingsIoError{{}, "disk full"});
      return {};
    };
    return s;
  }
  std::vector<Settings> take(state::AppState& app) {
    app.flush_settings();
    std::lock_guard lock(mutex);
    return std::exchange(saved, {});
  }
};

// A fake file manager on the bus and a fake runner.
struct FakeRunner : vexil_core::process::CommandRunner {
  std::mutex mutex;
  std::vector<std::string> calls;
  vexil_core::Result<vexil_core::process::CommandOutput, vexil_core::process::CommandError> run(
      std::string_view program, const std::vector<std::string>& args) override {
    std::lock_guard lock(mutex);
    std::string call(program);
    for (const auto& a : args) call += " " + a;
    calls.push_back(call);
    return vexil_core::process::CommandOutput{};
  }
};

class SettingsWindow : public ::testing::Test {
 protected:
  vexil_ui::testing::NoAnimations no_animations_;
  SettingsWindow() : app_(saves_.services()) {
    vexil_ui::testing::qt_app();
    app_->settings.screenshot.takeover_prompted = true;
    SettingsView::set_system_dark_override(std::nullopt);
  }
  ~SettingsWindow() override {
    if (SettingsView* v = view()) v->close();
    run_for(0);
    close_shot_toast(*app_);
    SettingsView::set_folder_chooser(nullptr);
    SettingsView::set_system_dark_override(std::nullopt);
    run_for(0);
  }

  SettingsView* view() { return qobject_cast<SettingsView*>(app_->settings_window.data()); }
  template <class W = QWidget>
  W* find(const char* name) {
    W* w = view()->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void click(const char* name) {
    auto* button = find<QAbstractButton>(name);
    if (button) button->click();
  }
  SettingsView* open_on(SettingsPage page) {
    open_settings_page(*app_, page);
    run_for(0);
    saves_.take(*app_);
    return view();
  }

  Saves saves_;
  vexil_ui::testing::ScopedAppState app_;
};

TEST_F(SettingsWindow, OneWindowCountedOnceStartingOnScreenshots) {
  SettingsView* first = open_settings(*app_);
  SettingsView* again = open_settings(*app_);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, again);
  EXPECT_EQ(app_->app_window_count, 1u);
  EXPECT_EQ(first->page(), SettingsPage::Screenshot);
  EXPECT_EQ(first->size(), QSize(900, 700));
  EXPECT_EQ(first->minimumSize(), QSize(720, 520));
  // Every page with a tab name has a tab, in page order; the AI page has none.
  const auto tabs = first->findChild<QWidget*>("settings-tabs")->findChildren<QAbstractButton*>();
  const QStringList expected = {"general", "recording", "screenshot",    "editing",
                                "export",  "shortcuts", "transcription", "advanced"};
  ASSERT_EQ(tabs.size(), expected.size());
  for (qsizetype i = 0; i < tabs.size(); ++i) {
    EXPECT_EQ(tabs[i]->objectName(), "settings-tab-" + expected[i]);
    EXPECT_FALSE(tabs[i]->text().isEmpty()) << i;
  }
  // A click on a tab shows its page; the AI page is never reached from the column.
  for (QAbstractButton* tab : tabs) {
    tab->click();
    const auto name = tab->objectName().mid(int(sizeof("settings-tab-") - 1)).toStdString();
    EXPECT_EQ(first->page(), from_tab(name).value()) << name;
    EXPECT_NE(first->page(), SettingsPage::Ai);
  }
  tabs[2]->click();
  first->close();
  run_for(0);
  EXPECT_EQ(app_->app_window_count, 0u);
  EXPECT_EQ(view(), nullptr);
}

TEST_F(SettingsWindow, PagesByTabNameAndTheShortcutGroup) {
  open_settings_tab(*app_, std::string(" Quick-Export "));
  ASSERT_NE(view(), nullptr);
  EXPECT_EQ(view()->page(), SettingsPage::Export);
  open_settings_tab(*app_, std::string("ai"));
  EXPECT_EQ(view()->page(), SettingsPage::Export);  // unknown: the page stays
  open_settings_tab(*app_, std::nullopt);
  EXPECT_EQ(view()->page(), SettingsPage::Export);
  open_settings_tab(*app_, std::string("transcript"));
  EXPECT_EQ(view()->page(), SettingsPage::Transcription);
  view()->shortcut_group = 0;
  open_settings_page(*app_, SettingsPage::Shortcuts);
  EXPECT_EQ(view()->shortcut_group, 0);
  open_settings_page(*app_, SettingsPage::Screenshot);
  EXPECT_EQ(view()->shortcut_group, kScreenshotShortcutGroup);
  EXPECT_EQ(app_->app_window_count, 1u);
}

TEST_F(SettingsWindow, RevealShowsTheBundleOrItsParent) {
  vexil_app::settings::testing::TempDir dir;
  FakeRunner runner;
  std::vector<QString> shown;
  bool bus = true;
  RevealServices saved = reveal_services();
  reveal_services() = RevealServices{[&](const QString& uri, std::function<void()>) {
                                       if (bus) shown.push_back(uri);
                                       return bus;
                                     },
                                     &runner};
  app_->settings.last_bundle = dir.path() / "gone.quorrel";
  reveal_project_in_finder(*app_);
  EXPECT_TRUE(shown.empty());

  const stdfs::path bundle = dir.path() / "take.quorrel";
  stdfs::create_directory(bundle);
  app_->settings.last_bundle = bundle;
  reveal_project_in_finder(*app_);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].endsWith("/take.quorrel"));

  bus = false;
  reveal_project_in_finder(*app_);
  for (int i = 0; i < 100; ++i) {
    run_for(10);
    std::lock_guard lock(runner.mutex);
    if (!runner.calls.empty()) break;
  }
  {
    std::lock_guard lock(runner.mutex);
    EXPECT_EQ(runner.calls, std::vector<std::string>{"xdg-open " + dir.path().string()});
  }
  reveal_services() = saved;
}

// Each control writes its own key, once.
TEST_F(SettingsWindow, ControlsWriteOnlyTheirKeyOnce) {
  struct Case {
    SettingsPage page;
    const char* control;
    std::function<void(Settings&)> expect;
  };
  using namespace vexil_app::settings;
  const Case cases[] = {
      {SettingsPage::General, "theme-0", [](Settings& s) { s.general.theme = ThemeMode::Dark; }},
      {SettingsPage::General, "theme-1", [](Settings& s) { s.general.theme = ThemeMode::Light; }},
      {SettingsPage::General, "theme-2", [](Settings& s) { s.general.theme = ThemeMode::System; }},
      {SettingsPage::General, "auto-update",
       [](Settings& s) { s.general.auto_check_updates = !s.general.auto_check_updates; }},
      {SettingsPage::General, "brand-pick-#1D4ED8",
       [](Settings& s) { s.general.brand_colors.push_back("#1D4ED8"); }},
      {SettingsPage::Screenshot, "shot-picker-dwell-0",
       [](Settings& s) { s.screenshot.picker_dwell_ms = 0; }},
      {SettingsPage::Screenshot, "shot-picker-dwell-1",
       [](Settings& s) { s.screenshot.picker_dwell_ms = 500; }},
      {SettingsPage::Screenshot, "shot-picker-dwell-2",
       [](Settings& s) { s.screenshot.picker_dwell_ms = 1000; }},
      {SettingsPage::Screenshot, "shot-picker-dwell-3",
       [](Settings& s) { s.screenshot.picker_dwell_ms = 1500; }},
      {SettingsPage::Screenshot, "shot-picker-dwell-4",
       [](Settings& s) { s.screenshot.picker_dwell_ms = 2000; }},
      {SettingsPage::Screenshot, "shot-timed-delay-0",
       [](Settings& s) { s.screenshot.timed_delay_secs = 3; }},
      {SettingsPage::Screenshot, "shot-timed-delay-1",
       [](Settings& s) { s.screenshot.timed_delay_secs = 5; }},
      {SettingsPage::Screenshot, "shot-timed-delay-2",
       [](Settings& s) { s.screenshot.timed_delay_secs = 10; }},
      {SettingsPage::Screenshot, "shot-retention-0",
       [](Settings& s) { s.screenshot.history_retention_days = 7; }},
      {SettingsPage::Screenshot, "shot-retention-1",
       [](Settings& s) { s.screenshot.history_retention_days = 30; }},
      {SettingsPage::Screenshot, "shot-retention-2",
       [](Settings& s) { s.screenshot.history_retention_days = 90; }},
      {SettingsPage::Screenshot, "shot-autoclose-0",
       [](Settings& s) { s.screenshot.overlay_auto_close_secs = 0; }},
      {SettingsPage::Screenshot, "shot-autoclose-1",
       [](Settings& s) { s.screenshot.overlay_auto_close_secs = 5; }},
      {SettingsPage::Screenshot, "shot-autoclose-2",
       [](Settings& s) { s.screenshot.overlay_auto_close_secs = 8; }},
      {SettingsPage::Screenshot, "shot-autoclose-3",
       [](Settings& s) { s.screenshot.overlay_auto_close_secs = 15; }},
      {SettingsPage::Screenshot, "shot-auto-save",
       [](Settings& s) { s.screenshot.auto_save_to_file = !s.screenshot.auto_save_to_file; }},
      {SettingsPage::Screenshot, "shot-auto-copy",
       [](Settings& s) {
         s.screenshot.auto_copy_to_clipboard = !s.screenshot.auto_copy_to_clipboard;
       }},
      {SettingsPage::Screenshot, "shot-overlay",
       [](Settings& s) { s.screenshot.overlay_enabled = !s.screenshot.overlay_enabled; }},
      {SettingsPage::Screenshot, "shot-remember-annotate",
       [](Settings& s) {
         s.screenshot.remember_annotate_style = !s.screenshot.remember_annotate_style;
       }},
      {SettingsPage::Screenshot, "shot-cursor",
       [](Settings& s) { s.screenshot.include_cursor = !s.screenshot.include_cursor; }},
      {SettingsPage::Screenshot, "shot-retina",
       [](Settings& s) { s.screenshot.retina_1x = !s.screenshot.retina_1x; }},
      {SettingsPage::Screenshot, "shot-include-vexil",
       [](Settings& s) { s.screenshot.include_vexil = !s.screenshot.include_vexil; }},
      {SettingsPage::Editing, "smooth",
       [](Settings& s) { s.editing.smooth_cursor = !s.editing.smooth_cursor; }},
      {SettingsPage::Editing, "keys",
       [](Settings& s) { s.editing.show_keystrokes = !s.editing.show_keystrokes; }},
      {SettingsPage::Export, "fmt-4",
       [](Settings& s) {
         s.quick_export.format = QuickExportFormat::Gif;
         s.quick_export.fps = 15;
       }},
      {SettingsPage::Export, "res-2",
       [](Settings& s) { s.quick_export.resolution = ExportResolution::P1080; }},
      {SettingsPage::Export, "cmp-2",
       [](Settings& s) { s.quick_export.compression = ExportCompression::Web; }},
      {SettingsPage::Transcription, "tr-provider-1",
       [](Settings& s) { s.transcription.provider = TranscriptionProvider::Whisper; }},
      {SettingsPage::Advanced, "hw",
       [](Settings& s) { s.advanced.hw_encode = !s.advanced.hw_encode; }},
      {SettingsPage::Export, "qe-save",
       [](Settings& s) {
         s.quick_export.always_save_project = !s.quick_export.always_save_project;
       }},
  };
  app_->settings.editing.zoom_scale = 2.25f;  // never touched by the page
  for (const Case& c : cases) {
    open_on(c.page);
    Settings expected = app_->settings;
    c.expect(expected);
    click(c.control);
    const std::vector<Settings> saved = saves_.take(*app_);
    ASSERT_EQ(saved.size(), 1u) << c.control;
    EXPECT_TRUE(saved[0] == expected) << c.control;
    EXPECT_TRUE(app_->settings == expected) << c.control;
  }
  EXPECT_EQ(app_->settings.editing.zoom_scale, 2.25f);
  EXPECT_EQ(app_->settings.editing.cursor_scale, 1.5f);
}

TEST_F(SettingsWindow, CornerMenuOpensWithoutSavingAndAChoiceSavesAndCloses) {
  open_on(SettingsPage::Screenshot);
  auto* menu = find("shot-corner-menu");
  click("shot-corner");
  EXPECT_TRUE(view()->shot_menus[1]);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_TRUE(saves_.take(*app_).empty());
  click("shot-corner-0");
  EXPECT_FALSE(view()->shot_menus[1]);
  EXPECT_FALSE(menu->isVisible());
  const auto saved = saves_.take(*app_);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].screenshot.overlay_corner, vexil_app::settings::ShotOverlayCorner::TopLeft);
  click("shot-corner");
  click("shot-corner");
  EXPECT_FALSE(view()->shot_menus[1]);
  EXPECT_TRUE(saves_.take(*app_).empty());
}

TEST_F(SettingsWindow, TwoClicksRestoreAndAFailedSaveStillFlips) {
  open_on(SettingsPage::Editing);
  const bool before = app_->settings.editing.smooth_cursor;
  saves_.fail = true;
  ::testing::internal::CaptureStderr();
  click("smooth");
  EXPECT_EQ(app_->settings.editing.smooth_cursor, !before);
  EXPECT_NE(find<Switch>("smooth")->on(), before);
  click("smooth");
  const auto saved = saves_.take(*app_);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(saved.size(), 2u);
  EXPECT_EQ(app_->settings.editing.smooth_cursor, before);
  std::size_t lines = 0;
  for (std::size_t at = err.find("write settings.json failed: "); at != std::string::npos;
       at = err.find("write settings.json failed: ", at + 1))
    ++lines;
  EXPECT_EQ(lines, 2u) << err;
}

TEST_F(SettingsWindow, ShownChoicesFollowTheStoredValuesWithoutWriting) {
  struct Case {
    uint32_t dwell;
    std::size_t chip;
  } cases[] = {{250, 0}, {251, 1}, {1250, 2}, {1251, 3}, {2600, 4}};
  open_on(SettingsPage::Screenshot);
  for (const Case& c : cases) {
    app_->settings.screenshot.picker_dwell_ms = c.dwell;
    app_->notify();
    EXPECT_EQ(find<ChipGroup>("shot-picker-dwell")->selected_index(), c.chip) << c.dwell;
    EXPECT_EQ(app_->settings.screenshot.picker_dwell_ms, c.dwell);
  }
  app_->settings.screenshot.overlay_auto_close_secs = 10;
  app_->notify();
  EXPECT_EQ(find<ChipGroup>("shot-autoclose")->selected_index(), std::nullopt);
  EXPECT_TRUE(saves_.take(*app_).empty());

  open_on(SettingsPage::Export);
  app_->settings.quick_export.format = vexil_app::settings::QuickExportFormat::FcpXml;
  app_->settings.quick_export.fps = 30;
  app_->notify();
  auto* fps = find<ChipGroup>("fps");
  EXPECT_EQ(fps->chip_count(), 2u);
  EXPECT_EQ(find<QAbstractButton>("fps-1")->text(), "60");
  click("fmt-4");  // GIF: five rates, the group widens
  EXPECT_EQ(fps->chip_count(), 5u);
  EXPECT_EQ(fps->width(), 320);
  EXPECT_EQ(fps->selected_index(), 2u);  // 15
}

// With no system tray on the desktop (none runs off screen) the tray row says the icon cannot
// show, and Quit is reachable from General.
TEST_F(SettingsWindow, WithoutATrayTheRowSaysSoAndQuitIsInGeneral) {
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
  open_on(SettingsPage::General);
  const QString no_tray = i18n::manager::t("settings-menubar-no-tray");
  bool told = false;
  for (const Label* label : view()->findChildren<Label*>())
    told = told || label->shown() == no_tray;
  EXPECT_TRUE(told);
  auto* quit = view()->findChild<QAbstractButton*>("settings-quit");
  ASSERT_NE(quit, nullptr);
  EXPECT_EQ(quit->text(), i18n::manager::t("menu-quit"));
}

TEST_F(SettingsWindow, GeneralKeepsOneWayBackAndFollowsTheLanguage) {
  struct NullTray : status_item::TrayBackend {
    bool available() override { return true; }
    void show(const QIcon&, Activated) override {}
    void hide() override {}
    void popup(QMenu*) override {}
  };
  status_item::set_backend_factory([] { return std::make_unique<NullTray>(); });
  app_->settings.general.show_in_menubar = true;
  app_->settings.general.hide_dock_icon = true;
  status_item::sync(*app_);
  ASSERT_TRUE(status_item::present());

  open_on(SettingsPage::General);
  click("menubar");
  EXPECT_FALSE(app_->settings.general.show_in_menubar);
  EXPECT_FALSE(app_->settings.general.hide_dock_icon);
  EXPECT_FALSE(status_item::present());
  // No Dock switch on X11: the tray switch is the way back.
  EXPECT_EQ(view()->findChild<QWidget*>("hide-dock"), nullptr);
  click("menubar");
  EXPECT_TRUE(app_->settings.general.show_in_menubar);
  EXPECT_TRUE(status_item::present());
  status_item::remove();
  status_item::set_backend_factory(nullptr);

  app_->settings.general.locale = "EN-us";
  app_->notify();
  EXPECT_EQ(find<ChipGroup>("locale")->selected_index(), 1u);
  app_->settings.general.locale = "fr";
  app_->notify();
  EXPECT_EQ(find<ChipGroup>("locale")->selected_index(), std::nullopt);

  click("locale-2");
  run_for(0);
  EXPECT_EQ(app_->settings.general.locale, "zh-CN");
  EXPECT_EQ(view()->windowTitle(),
            QString::fromStdString(i18n::manager::lookup_message("settings-title")));
  EXPECT_EQ(find<QAbstractButton>("theme-1")->text(), QString::fromUtf8("浅色"));
  click("locale-1");
  run_for(0);
  EXPECT_EQ(find<QAbstractButton>("theme-1")->text(), "Light");
}

// General opens the permissions window, the way back its own text promises.
TEST_F(SettingsWindow, GeneralOpensThePermissionsWindow) {
  open_on(SettingsPage::General);
  ASSERT_TRUE(app_->permissions_window.isNull());
  click("settings-permissions-open");
  ASSERT_FALSE(app_->permissions_window.isNull());
  delete app_->permissions_window.data();
}

TEST_F(SettingsWindow, SavedSwatchRemovesEveryEqualColour) {
  app_->settings.general.brand_colors = {"#DC2626", "#111111", "#dc2626"};
  open_on(SettingsPage::General);
  click("brand-on-#dc2626");
  EXPECT_EQ(app_->settings.general.brand_colors, std::vector<std::string>{"#111111"});
  EXPECT_EQ(view()->findChild<QWidget*>("brand-on-#DC2626"), nullptr);
  EXPECT_NE(view()->findChild<QWidget*>("brand-on-#111111"), nullptr);
  EXPECT_EQ(saves_.take(*app_).size(), 1u);
}

TEST_F(SettingsWindow, OpenAtLoginWritesAndRemovesOnlyOurEntry) {
  open_on(SettingsPage::General);
  const stdfs::path entry = autostart::entry_path();
  ASSERT_EQ(entry.parent_path().parent_path().string(), std::getenv("XDG_CONFIG_HOME"));
  click("login");
  for (int i = 0; i < 200 && !stdfs::exists(entry); ++i) run_for(5);
  ASSERT_TRUE(stdfs::exists(entry));
  std::ifstream in(entry);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("Exec=\"" + autostart::launcher().string() + "\""), std::string::npos);
  EXPECT_NE(text.find("X-GNOME-Autostart-enabled=true"), std::string::npos);
  click("login");
  for (int i = 0; i < 200 && stdfs::exists(entry); ++i) run_for(5);
  EXPECT_FALSE(stdfs::exists(entry));

  std::ofstream(entry) << "[Desktop Entry]\nExec=/opt/other/glimmet\n";
  EXPECT_TRUE(autostart::disable(autostart::launcher()));
  EXPECT_TRUE(stdfs::exists(entry));

  // Turning it on leaves the user's own entry alone; one of ours from another launcher path is
  // replaced (and removed when turned off).
  const auto text_of = [&] {
    std::ifstream file(entry);
    return std::string((std::istreambuf_iterator<char>(file)), {});
  };
  EXPECT_TRUE(autostart::enable(autostart::launcher()));
  EXPECT_EQ(text_of(), "[Desktop Entry]\nExec=/opt/other/glimmet\n");
  const std::string older = autostart::entry_text("/opt/glimmet/versions/1.0/bin/glimmet");
  std::ofstream(entry) << older;
  EXPECT_TRUE(autostart::enable(autostart::launcher()));
  EXPECT_EQ(text_of(), autostart::entry_text(autostart::launcher()));
  std::ofstream(entry) << older;
  EXPECT_TRUE(autostart::disable(autostart::launcher()));
  EXPECT_FALSE(stdfs::exists(entry));
}

TEST_F(SettingsWindow, TakeoverOffWithDefaultKeysStopsSwallowing) {
  open_on(SettingsPage::Screenshot);
  ASSERT_TRUE(app_->settings.screenshot.hotkey_takeover);
  EXPECT_TRUE(flow::shot_hotkeys_consume(app_->settings));
  click("shot-takeover");
  EXPECT_FALSE(app_->settings.screenshot.hotkey_takeover);
  EXPECT_FALSE(flow::shot_hotkeys_consume(app_->settings));
}

TEST_F(SettingsWindow, HotkeyNoticeShowsWhileInputMonitoringIsMissing) {
  open_on(SettingsPage::Screenshot);
  QWidget* notice = find("shot-hotkey-notice");
  // The real probe answers for this machine; the state's answer is what the page reads.
  app_->hotkeys.reset();
  app_->permissions.input_monitoring = state::PermissionState::Granted;
  app_->notify();
  EXPECT_TRUE(notice->isHidden());
  app_->permissions.input_monitoring = state::PermissionState::Denied;
  app_->notify();
  EXPECT_FALSE(notice->isHidden());
  EXPECT_TRUE(notice->findChildren<QAbstractButton*>().isEmpty());  // no settings pane to open
  app_->permissions.input_monitoring = state::PermissionState::Granted;
  app_->notify();
  EXPECT_TRUE(notice->isHidden());
}

TEST_F(SettingsWindow, SystemThemeFollowsTheDesktop) {
  app_->settings.general.theme = vexil_app::settings::ThemeMode::System;
  SettingsView::set_system_dark_override(true);
  open_on(SettingsPage::Screenshot);
  EXPECT_EQ(theme::to_qcolor(view()->palette()[Role::Surface]), QColor(0x13, 0x13, 0x18));
  SettingsView::set_system_dark_override(false);
  view()->resync();
  EXPECT_EQ(theme::to_qcolor(view()->palette()[Role::Surface]), QColor(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(theme::to_qcolor(view()->palette()[Role::Border]), QColor(0, 0, 0, 36));
}

TEST_F(SettingsWindow, FolderChoiceCancelledRefusedOrStored) {
  std::optional<QByteArray> answer;
  QStringList starts;
  SettingsView::set_folder_chooser(
      [&](QWidget*, const QString&, const QString& start, FolderAnswer reply) {
        starts.push_back(start);
        reply(answer);
      });
  open_on(SettingsPage::Screenshot);
  click("pick-shot-dir");
  // The prompt starts in the folder in effect.
  EXPECT_EQ(starts.back().toStdString(), app_->settings.screenshot.screenshot_dir().string());
  EXPECT_EQ(app_->settings.screenshot.save_dir, std::nullopt);
  answer = QByteArray("/tmp/shots-\xff\xfe");
  click("pick-shot-dir");
  EXPECT_EQ(app_->settings.screenshot.save_dir, std::nullopt);
  EXPECT_NE(app_->shot_toast_window.data(), nullptr);
  EXPECT_TRUE(saves_.take(*app_).empty());
  // The name as a prompt gives it after decoding it with replacement characters: no such folder.
  vexil_app::settings::testing::TempDir dir;
  answer = QByteArray::fromStdString((dir.path() / "shots-\xEF\xBF\xBD").string());
  click("pick-shot-dir");
  EXPECT_EQ(app_->settings.screenshot.save_dir, std::nullopt);
  answer = QByteArray::fromStdString(dir.path().string());
  click("pick-shot-dir");
  EXPECT_EQ(app_->settings.screenshot.save_dir, dir.path().string());
  EXPECT_EQ(saves_.take(*app_).size(), 1u);
  click("pick-shot-dir");
  EXPECT_EQ(starts.back().toStdString(), dir.path().string());
}

// The page's texts are selectable: the page hint, a row's title and hint and the folder shown
// each copy whole after a double click; a drag copies the part it covers; a press elsewhere in the
// window drops the selection, so Ctrl+C then copies nothing.
TEST_F(SettingsWindow, TextsAreSelectedAndCopiedThroughTheView) {
  i18n::manager::init("en-US");
  open_on(SettingsPage::Screenshot);
  view()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view()));
  const auto showing = [&](const QString& text) -> Label* {
    for (Label* label : view()->findChildren<Label*>())
      if (label->shown() == text) return label;
    ADD_FAILURE() << text.toStdString();
    return nullptr;
  };
  const auto copy_with_keys = [](Label* label) {
    QApplication::clipboard()->setText("-");
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    return QApplication::clipboard()->text();
  };
  std::vector<Label*> labels{showing(i18n::manager::t("shot-settings-hint")),
                             showing(i18n::manager::t("shot-set-save-dir")),
                             showing(i18n::manager::t("shot-set-auto-copy-hint")),
                             find<Label>("shot-dir-path")};
  for (Label* label : labels) {
    ASSERT_NE(label, nullptr);
    ASSERT_FALSE(label->shown().isEmpty());
    QTest::mouseDClick(label, Qt::LeftButton, {}, QPoint(2, label->height() / 2));
    // The double click's own release leaves the button down for QTest's record.
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(2, label->height() / 2));
    EXPECT_TRUE(label->owns_selection());
    EXPECT_FALSE(label->highlight().empty());
    EXPECT_EQ(copy_with_keys(label), label->shown());
  }
  // The folder is copied whole, however narrow its label.
  EXPECT_EQ(labels[3]->text(), app_->settings.screenshot.screenshot_dir().string());

  // A drag over the first four letters of the title copies those four.
  Label* title = labels[1];
  const QPoint start(0, title->height() / 2);
  const QPoint end(title->fontMetrics().horizontalAdvance(title->shown().left(4)), start.y());
  QTest::mousePress(title, Qt::LeftButton, {}, start);
  QMouseEvent move(QEvent::MouseMove, end, title->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                   {});
  QApplication::sendEvent(title, &move);
  QTest::mouseRelease(title, Qt::LeftButton, {}, end);
  EXPECT_EQ(copy_with_keys(title), title->shown().left(4));

  QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), view()->mapToGlobal(QPointF(4, 4)),
                    Qt::LeftButton, Qt::LeftButton, {});
  QApplication::sendEvent(view(), &press);
  EXPECT_FALSE(text::selectable::selected_label().has_value());
  EXPECT_EQ(copy_with_keys(title), "-");
}

// The fields, in boxes of their own on the open window.
class SettingsFields : public SettingsWindow {
 protected:
  InputBox* box(Field field, const char* id) {
    if (!view()) open_on(SettingsPage::Screenshot);
    auto* b = new InputBox(*view(), QString::fromLatin1(id), field, [] { return QString(); });
    b->setParent(view());
    b->show();
    view()->resync();
    return b;
  }
  static void commit_text(QWidget* line, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(line, &event);
  }
  static void preedit(QWidget* line, const QString& text) {
    QInputMethodEvent event(text, {});
    QCoreApplication::sendEvent(line, &event);
  }
};

// Ctrl+C in a field copies a label's selection when one is left (Tab from the label kept it),
// else the field's own selection.
TEST_F(SettingsFields, CopyTakesTheSelectedLabelFirst) {
  InputBox* host = box(Field::ProxyHost, "proxy-host");
  host->line()->set_text("proxy.example");
  host->line()->set_input_sel(0, 5);
  const auto copy = [&] {
    QApplication::clipboard()->setText("-");
    QTest::keyClick(host->line(), Qt::Key_C, Qt::ControlModifier);
    return QApplication::clipboard()->text();
  };
  text::selectable::label_selection() = text::selectable::LabelSelection{"Save to", 0, 4, false};
  EXPECT_EQ(copy(), "Save");
  text::selectable::clear_label_selection();
  EXPECT_EQ(copy(), "proxy");
}

TEST_F(SettingsFields, PortKeepsDigitsWithinFiveAndStoresAPort) {
  InputBox* port = box(Field::ProxyPort, "proxy-port");
  commit_text(port->line(), "80a8-0");
  EXPECT_EQ(port->line()->text(), "8080");
  EXPECT_EQ(app_->settings.advanced.proxy.port, 8080);
  port->line()->set_text("123");
  port->line()->set_input_sel(3, 3);
  commit_text(port->line(), "80a8-0");
  EXPECT_EQ(port->line()->text(), "12380");
  commit_text(port->line(), "4");
  EXPECT_EQ(port->line()->text(), "12380");

  Settings s;
  store_field(s, Field::ProxyPort, "70000");
  EXPECT_EQ(s.advanced.proxy.port, 65535);
  store_field(s, Field::ProxyPort, "+8080");
  EXPECT_EQ(s.advanced.proxy.port, 8080);
  store_field(s, Field::ProxyPort, "");
  EXPECT_EQ(s.advanced.proxy.port, 0);
  EXPECT_EQ(field_value(s, Field::ProxyPort), "");
}

TEST_F(SettingsFields, HostIsCutCompositionWaitsAndCloseCommits) {
  InputBox* host = box(Field::ProxyHost, "proxy-host");
  commit_text(host->line(), QString(300, QLatin1Char('h')));
  EXPECT_EQ(host->line()->text().size(), 200u);
  EXPECT_EQ(app_->settings.advanced.proxy.host.size(), 200u);
  saves_.take(*app_);

  InputBox* user = box(Field::ProxyUsername, "proxy-user");
  preedit(user->line(), "ni");
  EXPECT_TRUE(saves_.take(*app_).empty());
  EXPECT_EQ(app_->settings.advanced.proxy.username, "");
  commit_text(user->line(), QString::fromUtf8("你"));
  EXPECT_EQ(saves_.take(*app_).size(), 1u);
  EXPECT_EQ(app_->settings.advanced.proxy.username, "你");

  // A text set without an edit reaches the setting when the window closes with the field focused.
  view()->activateWindow();
  QApplication::setActiveWindow(view());
  user->line()->setFocus();
  run_for(0);
  user->line()->set_text(" sam ");
  view()->close();
  run_for(0);
  EXPECT_EQ(app_->settings.advanced.proxy.username, "sam");

  const std::string emoji =
      "a\xF0\x9F\x98\x80"
      "b";
  EXPECT_EQ(text::ime::utf16_range_to_bytes(emoji, {2, 2}).start, 5u);
}

}  // namespace
}  // namespace vexil_ui::windows::app::settings

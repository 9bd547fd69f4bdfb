// What the user is told about the settings file: a failed save in the window's banner (or a
// toast with the window closed) until a save goes through again, and the notice of a damaged
// file in their language.
#include "vexil_ui/windows/app/settings/notices.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <cerrno>
#include <mutex>
#include <system_error>

#include "vexil_app/settings/settings.h"
#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/settings_writer.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/no_animations.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/app/settings/opener.h"
#include "vexil_ui/windows/app/settings/settings_view.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::app::settings {
namespace {

using vexil_app::settings::Settings;
using vexil_app::settings::SettingsIoError;

// A writer that fails while `fail` is set, and the saves it was given.
struct FailingDisk {
  std::mutex mutex;
  bool fail = false;
  std::vector<Settings> saved;

  state::StateServices services() {
    state::StateServices s = vexil_ui::testing::ScopedAppState::fixed_services();
    s.save_settings =
        [this](const Settings& settings) -> vexil_core::Result<void, SettingsIoError> {
      std::lock_guard lock(mutex);
      saved.push_back(settings);
      if (fail)
        return vexil_core::err(
            SettingsIoError{std::make_error_code(std::errc::is_a_directory), {}});
      return {};
    };
    return s;
  }
  void set_fail(bool on) {
    std::lock_guard lock(mutex);
    fail = on;
  }
};

class SettingsNotices : public ::testing::Test {
 protected:
  vexil_ui::testing::NoAnimations no_animations_;
  SettingsNotices() : app_(disk_.services()) {
    vexil_ui::testing::qt_app();
    app_->settings.screenshot.takeover_prompted = true;
    (void)vexil_app::settings::take_load_notice();
    // Other tests' failed saves are not this one's.
    (void)state::record_settings_save(std::nullopt);
    watch_settings_file(*app_);
  }
  ~SettingsNotices() override {
    if (SettingsView* v = view()) v->close();
    close_shot_toast(*app_);
    state::set_settings_save_listener(nullptr);
    (void)state::record_settings_save(std::nullopt);
    forget_load_notice();
    i18n::manager::init(std::nullopt);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  SettingsView* view() { return qobject_cast<SettingsView*>(app_->settings_window.data()); }
  QLabel* banner() { return view()->findChild<QLabel*>("settings-banner"); }
  // A change of the copy and its save, its outcome delivered.
  void change() {
    change_setting(*app_, [](Settings& s) { s.editing.smooth_cursor = !s.editing.smooth_cursor; });
    app_->flush_settings();
    QCoreApplication::sendPostedEvents();
  }

  FailingDisk disk_;
  vexil_ui::testing::ScopedAppState app_;
};

TEST_F(SettingsNotices, AFailedSaveShowsUntilTheNextChangeIsSaved) {
  open_settings_page(*app_, SettingsPage::Editing);
  ASSERT_NE(banner(), nullptr);
  EXPECT_FALSE(banner()->isVisibleTo(view()));

  disk_.set_fail(true);
  change();
  EXPECT_TRUE(banner()->isVisibleTo(view()));
  // With its cause: a folder in the file's place.
  // With its cause and the file: a folder in the file's place.
  EXPECT_EQ(banner()->text(), i18n::manager::t("settings-notice-save-failed") + "\n" +
                                  i18n::manager::t("settings-save-cause-is-folder") + "\n" +
                                  QString::fromStdString(i18n::manager::lookup_message(
                                      "settings-cause-file",
                                      {{"path", vexil_app::settings::settings_path().string()}})));
  EXPECT_EQ(banner()->toolTip(), "Is a directory");
  // The open window tells it; no toast on top.
  EXPECT_EQ(app_->shot_toast_window.data(), nullptr);

  // In the user's language.
  i18n::manager::init(std::string("zh-CN"));
  view()->resync();
  EXPECT_TRUE(banner()->text().startsWith(i18n::manager::t("settings-notice-save-failed")));
  EXPECT_TRUE(banner()->text().contains(i18n::manager::t("settings-save-cause-is-folder")));
  EXPECT_NE(banner()->text(), i18n::manager::t_every_language("settings-notice-save-failed")[0]);
  i18n::manager::init(std::nullopt);
  view()->resync();

  // Its close control dismisses it; the same failure again keeps it dismissed.
  auto* close = view()->findChild<QAbstractButton*>("settings-banner-close");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->toolTip(), i18n::manager::t("settings-banner-dismiss"));
  close->click();
  EXPECT_FALSE(banner()->isVisibleTo(view()));
  view()->resync();
  EXPECT_FALSE(banner()->isVisibleTo(view())) << "a dismissed banner came back by itself";
  // A second failure of the same cause is a new one: shown again.
  change();
  EXPECT_TRUE(banner()->isVisibleTo(view()));

  // The next change is saved again, with the earlier one in it; the banner goes.
  const bool smooth = app_->settings.editing.smooth_cursor;
  disk_.set_fail(false);
  change();
  EXPECT_FALSE(banner()->isVisibleTo(view()));
  std::lock_guard lock(disk_.mutex);
  ASSERT_EQ(disk_.saved.size(), 3u);  // two failed saves, then this one
  EXPECT_EQ(disk_.saved.back().editing.smooth_cursor, !smooth);
}

TEST_F(SettingsNotices, AFailedSaveWithTheWindowClosedOpensAToastOnce) {
  disk_.set_fail(true);
  change();
  ASSERT_NE(app_->shot_toast_window.data(), nullptr);
  close_shot_toast(*app_);
  change();  // still failing: told once
  EXPECT_EQ(app_->shot_toast_window.data(), nullptr);
  disk_.set_fail(false);
  change();
  disk_.set_fail(true);
  change();  // failing again after a good save: told again
  EXPECT_NE(app_->shot_toast_window.data(), nullptr);
}

TEST_F(SettingsNotices, ADamagedFileIsToldAtStartAndInTheWindow) {
  forget_load_notice();
  vexil_app::settings::testing::TempDir dir;
  const auto file = dir / "settings.json";
  vexil_app::settings::testing::write_text(
      file, R"({"general": {"theme": "light", "installation_id": "a-1"},
               "screenshot": {"include_cursor": "yes"}})");
  (void)Settings::load_from(file);
  watch_settings_file(*app_);
  QCoreApplication::sendPostedEvents();
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return app_->shot_toast_window.data() != nullptr; }));

  open_settings(*app_);
  ASSERT_NE(banner(), nullptr);
  EXPECT_TRUE(banner()->isVisibleTo(view()));
  const QString text = banner()->text();
  EXPECT_TRUE(text.contains("screenshot.include_cursor")) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromStdString(dir.path().string()))) << text.toStdString();

  i18n::manager::init(std::string("zh-CN"));
  view()->resync();
  EXPECT_NE(banner()->text(), text);
  EXPECT_TRUE(banner()->text().contains("screenshot.include_cursor"));
  i18n::manager::init(std::nullopt);

  // Dismissed, it stays dismissed for the run: Settings opened again does not bring it back.
  view()->findChild<QAbstractButton*>("settings-banner-close")->click();
  EXPECT_FALSE(banner()->isVisibleTo(view()));
  view()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  open_settings(*app_);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return view() != nullptr; }));
  EXPECT_FALSE(banner()->isVisibleTo(view()));
}

// A settings file that is not saved over (no regular file, made read-only) is told at start with
// the file and the cause, in either language.
TEST_F(SettingsNotices, AFileThatIsNotSavedOverIsToldWithItsPath) {
  forget_load_notice();
  vexil_app::settings::testing::TempDir dir;
  const auto file = dir / "settings.json";
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  (void)Settings::load_from(file);
  watch_settings_file(*app_);
  open_settings(*app_);
  ASSERT_NE(banner(), nullptr);
  EXPECT_TRUE(banner()->isVisibleTo(view()));
  for (const char* language : {"en-US", "zh-CN"}) {
    SCOPED_TRACE(language);
    i18n::manager::init(std::string(language));
    view()->resync();
    const QString text = banner()->text();
    EXPECT_TRUE(text.contains(i18n::manager::t("settings-notice-held"))) << text.toStdString();
    EXPECT_TRUE(text.contains(i18n::manager::t("settings-save-cause-not-regular")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(file.string()))) << text.toStdString();
  }
  i18n::manager::init(std::nullopt);
}

// The cause of a failed save, told from the system's message, in the current language.
TEST(SettingsNoticeText, TheCauseOfAFailedSave) {
  vexil_ui::testing::qt_app();
  i18n::manager::init(std::string("en-US"));
  struct Case {
    std::error_code error;
    const char* key;
  };
  const Case cases[] = {
      {std::make_error_code(std::errc::no_space_on_device), "settings-save-cause-disk-full"},
      {std::error_code(EDQUOT, std::generic_category()), "settings-save-cause-disk-full"},
      {std::make_error_code(std::errc::read_only_file_system), "settings-save-cause-read-only"},
      {std::make_error_code(std::errc::permission_denied), "settings-save-cause-read-only"},
      {std::make_error_code(std::errc::not_a_directory), "settings-save-cause-not-folder"},
      {std::make_error_code(std::errc::is_a_directory), "settings-save-cause-is-folder"},
      {std::make_error_code(std::errc::invalid_argument), "settings-save-cause-not-regular"},
      {std::make_error_code(std::errc::no_such_file_or_directory), "settings-save-cause-missing"},
      {std::make_error_code(std::errc::too_many_symbolic_link_levels),
       "settings-save-cause-link-loop"},
      {std::make_error_code(std::errc::io_error), "settings-save-cause-io"},
  };
  // Every cause names the file the save goes to.
  const QString file = QString::fromStdString(i18n::manager::lookup_message(
      "settings-cause-file", {{"path", vexil_app::settings::settings_path().string()}}));
  for (const Case& c : cases) {
    // The code decides, in either category the system hands it in.
    for (const std::error_code code :
         {c.error, std::error_code(c.error.value(), std::system_category())}) {
      EXPECT_EQ(save_failure_cause({code, {}}), i18n::manager::t(c.key)) << c.key;
      EXPECT_EQ(save_failed_text({code, {}}), i18n::manager::t("settings-notice-save-failed") +
                                                  "\n" + i18n::manager::t(c.key) + "\n" + file);
    }
  }
  // Anything else is named as the system put it.
  EXPECT_EQ(save_failure_cause({std::make_error_code(std::errc::illegal_byte_sequence),
                                "path contains invalid UTF-8 characters"}),
            "The system said: path contains invalid UTF-8 characters");
  EXPECT_EQ(save_failure_cause({std::make_error_code(std::errc::too_many_files_open), {}}),
            QString::fromStdString("The system said: " +
                                   std::make_error_code(std::errc::too_many_files_open).message()));
  i18n::manager::init(std::string("zh-CN"));
  EXPECT_EQ(save_failure_cause({std::make_error_code(std::errc::no_space_on_device), {}}),
            QString::fromUtf8("磁盘已满。"));
  i18n::manager::init(std::nullopt);
}

TEST(SettingsNoticeText, EachKindOfNotice) {
  vexil_ui::testing::qt_app();
  i18n::manager::init(std::string("en-US"));
  struct Case {
    vexil_app::settings::LoadNotice notice;
    const char* starts;
  };
  const Case cases[] = {
      {{true, {}, std::filesystem::path("/c/settings.json.bak-1"), {}, {}},
       "Your settings file could not be read"},
      {{false, {}, std::filesystem::path("/c/settings.json.bak-1"), {}, {}},
       "Your settings file was damaged"},
      {{false, {"a.b", "c"}, std::filesystem::path("/c/settings.json.bak-1"), {}, {}},
       "Some settings could not be read"},
  };
  for (const Case& c : cases) {
    const QString text = load_notice_text(c.notice);
    EXPECT_TRUE(text.startsWith(c.starts)) << text.toStdString();
    EXPECT_TRUE(text.contains("/c/settings.json.bak-1")) << text.toStdString();
  }
  EXPECT_TRUE(load_notice_text(cases[2].notice).contains("a.b, c"));
  i18n::manager::init(std::nullopt);
}

}  // namespace
}  // namespace vexil_ui::windows::app::settings

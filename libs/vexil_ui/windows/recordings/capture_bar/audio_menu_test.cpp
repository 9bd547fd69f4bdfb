// The system-audio menu without a window system: its checks, the list beside it (loading, empty,
// rows), "sys-app" growing the window with its top kept and 8 inside the right edge, and a pick
// saved at once.
#include "vexil_ui/windows/recordings/capture_bar/audio_menu.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <atomic>
#include <memory>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/recordings/capture_bar/state.h"

namespace vexil_ui::windows::recordings::capture_bar {
namespace {

using vexil_app::settings::SysAudioMode;
using vexil_capture::pulse::PlayingApp;

using vexil_ui::testing::wait_for;

TEST(SysAudioMenu, GrowsRightWithinTheScreen) {
  EXPECT_EQ(grown_menu_x(100, 574, 0, 1920), 100);
  EXPECT_EQ(grown_menu_x(1500, 574, 0, 1920), 1920 - 8 - 574);
  EXPECT_EQ(grown_menu_x(2, 574, 0, 1920), 8);
  EXPECT_EQ(grown_menu_x(0, 574, 0, 500), 8) << "a screen too narrow keeps the left edge in";
}

class SysAudio : public ::testing::Test {
 protected:
  void SetUp() override { i18n::manager::init(std::string("en-US")); }
  static state::StateServices counting(std::shared_ptr<std::atomic<int>> saves) {
    state::StateServices s = testing::ScopedAppState::fixed_services();
    s.save_settings = [saves](const vexil_app::settings::Settings&)
        -> vexil_core::Result<void, vexil_app::settings::SettingsIoError> {
      ++*saves;
      return {};
    };
    return s;
  }
  // A window holding the menu, as the dropdown does, 320 wide at `x`.
  void build(std::vector<PlayingApp> apps, int x = 100) {
    window_ = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window_.get());
    build_sys_audio_menu(
        *app_, window_.get(), column, [this] { ++dismissed_; }, [apps] { return apps; });
    window_->setGeometry(x, 500, 320, 140);
    window_->show();
  }
  QToolButton* row(const QString& id) { return window_->findChild<QToolButton*>(id); }
  bool checked(const QString& id) { return row(id)->property("checked-row").toBool(); }

  testing::QtAppFirst qt_;
  std::shared_ptr<std::atomic<int>> saves_ = std::make_shared<std::atomic<int>>(0);
  testing::ScopedAppState app_{counting(saves_)};
  std::unique_ptr<QWidget> window_;
  int dismissed_ = 0;
};

TEST_F(SysAudio, AnOpenListShowsAPlayerThatStartsLater) {
  app_->settings.recording.sys_audio_mode = SysAudioMode::App;
  auto calls = std::make_shared<std::atomic<int>>(0);
  window_ = std::make_unique<QWidget>();
  auto* column = new QVBoxLayout(window_.get());
  build_sys_audio_menu(
      *app_, window_.get(), column, [this] { ++dismissed_; },
      [calls] {
        // Nothing plays when the menu opens; a player starts before the second look.
        return ++*calls == 1 ? std::vector<PlayingApp>{}
                             : std::vector<PlayingApp>{{"ffplay", "ffplay", "ffplay"}};
      });
  window_->show();
  EXPECT_TRUE(wait_for([&] {
    auto* empty = window_->findChild<QLabel*>(QStringLiteral("sys-apps-placeholder"));
    return empty != nullptr && empty->text() == QStringLiteral("No app is playing sound now");
  }));
  EXPECT_TRUE(wait_for([&] { return row(QStringLiteral("app-ffplay")) != nullptr; }));
  // An unchanged list leaves the rows alone.
  QPointer<QToolButton> kept = row(QStringLiteral("app-ffplay"));
  const int seen = calls->load();
  EXPECT_TRUE(wait_for([&] { return calls->load() > seen; }));
  QTest::qWait(50);
  EXPECT_FALSE(kept.isNull());
  EXPECT_EQ(dismissed_, 0);
}

TEST_F(SysAudio, AllAppsOrNoneSaveAndClose) {
  app_->settings.recording.sys_audio_mode = SysAudioMode::Off;
  build({});
  EXPECT_TRUE(checked("sys-off"));
  EXPECT_FALSE(checked("sys-all"));
  EXPECT_TRUE(window_->findChild<QScrollArea*>(QStringLiteral("sys-audio-flyout"))->isHidden());
  row("sys-all")->click();
  app_->flush_settings();
  EXPECT_EQ(dismissed_, 1);
  EXPECT_EQ(app_->settings.recording.sys_audio_mode, SysAudioMode::AllApps);
  EXPECT_TRUE(app_->settings.recording.sys_audio);
  EXPECT_EQ(saves_->load(), 1);
}

TEST_F(SysAudio, SelectedAppsGrowsTheMenuAndAPickIsOneSave) {
  app_->settings.recording.sys_audio_mode = SysAudioMode::AllApps;
  app_->settings.recording.sys_audio_app = "org.gnome.Music";
  build({{"org.mozilla.firefox", "Firefox", "firefox"}, {"org.gnome.Music", "Music", ""}}, 1700);
  auto* flyout = window_->findChild<QScrollArea*>(QStringLiteral("sys-audio-flyout"));
  // Loading until the pool answers.
  EXPECT_EQ(window_->findChild<QLabel*>(QStringLiteral("sys-apps-placeholder"))->text(),
            QStringLiteral("Loading…"));
  const int top = window_->y();
  row("sys-app")->click();
  EXPECT_EQ(dismissed_, 0) << "stays open";
  EXPECT_EQ(app_->settings.recording.sys_audio_mode, SysAudioMode::App);
  EXPECT_EQ(window_->width(), 574);
  EXPECT_EQ(window_->height(), 140) << "room for the list";
  EXPECT_EQ(window_->y(), top);
  const QRect screen = window_->screen()->availableGeometry();
  EXPECT_EQ(window_->geometry().right() + 1, screen.x() + screen.width() - 8);
  EXPECT_FALSE(flyout->isHidden());
  EXPECT_TRUE(wait_for([&] { return row(QStringLiteral("app-org.gnome.Music")) != nullptr; }));
  ASSERT_NE(row(QStringLiteral("app-org.gnome.Music")), nullptr);
  EXPECT_TRUE(checked(QStringLiteral("app-org.gnome.Music")));
  EXPECT_FALSE(checked(QStringLiteral("app-org.mozilla.firefox")));
  app_->flush_settings();
  const int before = saves_->load();
  row(QStringLiteral("app-org.mozilla.firefox"))->click();
  app_->flush_settings();
  EXPECT_EQ(saves_->load(), before + 1);
  EXPECT_EQ(dismissed_, 1);
  EXPECT_EQ(app_->settings.recording.sys_audio_app,
            std::optional<std::string>("org.mozilla.firefox"));
  EXPECT_EQ(app_->settings.recording.sys_audio_mode, SysAudioMode::App);
  EXPECT_TRUE(app_->settings.recording.sys_audio);
}

TEST_F(SysAudio, ALabelTooLongStopsBeforeTheChevron) {
  build({});
  QToolButton* selected = row(QStringLiteral("sys-app"));
  selected->layout()->activate();
  auto* chevron = selected->findChild<QLabel*>(QStringLiteral("sys-app-chevron"));
  // The label starts after the padding and the check slot with its 4 px gap.
  const int label_end = 10 + 14 + 4 + selected->fontMetrics().horizontalAdvance(selected->text());
  EXPECT_LE(label_end, chevron->x()) << selected->text().toStdString();
  EXPECT_EQ(selected->toolTip(), QStringLiteral("Record system audio from selected apps"));
}

TEST_F(SysAudio, AnEmptyListSaysNoAppPlays) {
  app_->settings.recording.sys_audio_mode = SysAudioMode::App;
  build({});
  EXPECT_TRUE(wait_for([&] {
    return window_->findChild<QLabel*>(QStringLiteral("sys-apps-placeholder"))->text() ==
           QStringLiteral("No app is playing sound now");
  }));
}

// A listed program shows its icon from the desktop's theme; a name the theme lacks, or none,
// gets the generic picture, never an empty slot.
TEST_F(SysAudio, AppRowsShowTheThemeIconOrAGenericOne) {
  QTemporaryDir themes;
  ASSERT_TRUE(themes.isValid());
  const QString theme_dir = themes.path() + QStringLiteral("/rowtest");
  ASSERT_TRUE(QDir().mkpath(theme_dir + QStringLiteral("/16x16/apps")));
  {
    QFile index(theme_dir + QStringLiteral("/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write(
        "[Icon Theme]\nName=rowtest\nDirectories=16x16/apps\n\n"
        "[16x16/apps]\nSize=16\nType=Fixed\n");
  }
  QImage red(16, 16, QImage::Format_ARGB32);
  red.fill(QColor(255, 0, 0));
  ASSERT_TRUE(red.save(theme_dir + QStringLiteral("/16x16/apps/tone-player.png")));
  const QStringList old_paths = QIcon::themeSearchPaths();
  const QString old_theme = QIcon::themeName();
  QIcon::setThemeSearchPaths({themes.path()});
  QIcon::setThemeName(QStringLiteral("rowtest"));

  const auto& p = theme::palette_for(app_->settings.general.theme);
  auto centre = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage().pixelColor(8, 8); };
  EXPECT_EQ(centre(app_icon({"Tone", "Tone", "tone-player"}, p)), QColor(255, 0, 0));
  for (const char* missing : {"", "no-such-icon"}) {
    const QIcon generic = app_icon({"Other", "Other", missing}, p);
    EXPECT_FALSE(generic.isNull()) << missing;
    EXPECT_NE(centre(generic), QColor(255, 0, 0)) << missing;
  }

  // In the list, the row's picture follows the check slot and the label makes room for it.
  app_->settings.recording.sys_audio_mode = SysAudioMode::App;
  app_->settings.recording.sys_audio_app = "Tone";
  build({{"Tone", "Tone", "tone-player"}});
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return row(QStringLiteral("app-Tone")) != nullptr; }));
  QToolButton* tone = row(QStringLiteral("app-Tone"));
  EXPECT_TRUE(checked(QStringLiteral("app-Tone")));
  EXPECT_GT(tone->iconSize().width(), 14 + 16);
  const QImage shown = tone->icon().pixmap(tone->iconSize()).toImage();
  EXPECT_EQ(shown.pixelColor(shown.width() - 4, shown.height() / 2), QColor(255, 0, 0));

  QIcon::setThemeSearchPaths(old_paths);
  QIcon::setThemeName(old_theme);
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::capture_bar

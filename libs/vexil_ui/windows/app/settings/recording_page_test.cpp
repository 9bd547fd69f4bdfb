// The Recording page offscreen: a fresh record's choices, the system-audio chips, and the disk
// headroom measured from a fake free space.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>

#include "vexil_app/settings/settings.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/no_animations.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/app/settings/kit.h"
#include "vexil_ui/windows/app/settings/opener.h"
#include "vexil_ui/windows/app/settings/settings_view.h"
#include "vexil_ui/windows/recordings/speaker_notes/opener.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::app::settings {
namespace {

using vexil_app::settings::RecordBarStyle;
using vexil_app::settings::SysAudioMode;

using vexil_ui::testing::run_for;

// The free space the fake answers; -1 answers an error.
std::atomic<int64_t> g_free{0};

state::StateServices fake_disk() {
  state::StateServices s = vexil_ui::testing::ScopedAppState::fixed_services();
  s.free_disk_space =
      [](const std::filesystem::path&) -> vexil_core::Result<uint64_t, std::string> {
    const int64_t free = g_free.load();
    if (free < 0) return vexil_core::err(std::string("no such folder"));
    return uint64_t(free);
  };
  return s;
}

class RecordingPage : public ::testing::Test {
 protected:
  vexil_ui::testing::NoAnimations no_animations_;
  RecordingPage() : app_(fake_disk()) {
    vexil_ui::testing::qt_app();
    i18n::manager::init(std::string("en-US"));
    app_->settings.screenshot.takeover_prompted = true;
  }
  ~RecordingPage() override {
    if (SettingsView* v = view()) v->close();
    run_for(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    close_shot_toast(*app_);
    i18n::manager::init(std::nullopt);
  }
  SettingsView* view() { return qobject_cast<SettingsView*>(app_->settings_window.data()); }
  template <class W = QWidget>
  W* find(const char* name) {
    W* w = view()->page_widget(view()->page())->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void open() {
    open_settings_tab(*app_, std::string("recording"));
    run_for(0);
    ASSERT_EQ(view()->page(), SettingsPage::Recording);
  }
  ChipGroup* group(const char* id) {
    for (auto* w : view()->page_widget(view()->page())->findChildren<QWidget*>())
      if (auto* g = dynamic_cast<ChipGroup*>(w); g && w->objectName() == id) return g;
    ADD_FAILURE() << id;
    return nullptr;
  }
  bool on(const char* id) { return find<Switch>(id)->on(); }
  // Whether the headroom comes to read `expected` once `free` bytes are measured.
  bool headroom_reads(int64_t free, const char* expected) {
    g_free = free;
    app_->notify();
    auto* text = find<Label>("disk-headroom-text");
    const QString wanted = QString::fromUtf8(expected);
    const bool ok = vexil_ui::testing::wait_for([&] { return text->shown() == wanted; });
    EXPECT_TRUE(ok) << free << ": " << text->text();
    return ok;
  }
  int level() { return find("disk-headroom")->property("level").toInt(); }

  vexil_ui::testing::ScopedAppState app_;
};

TEST_F(RecordingPage, FreshRecordAndSystemAudioChips) {
  g_free = int64_t(100) << 30;
  open();
  EXPECT_EQ(group("bar-style")->selected_index(), std::optional<std::size_t>(0));
  EXPECT_EQ(group("countdown")->selected_index(), std::optional<std::size_t>(1));
  EXPECT_EQ(group("sys-audio-mode")->selected_index(), std::optional<std::size_t>(0));
  EXPECT_TRUE(on("hide-vexil"));
  EXPECT_TRUE(on("capture-keys"));
  EXPECT_FALSE(on("speaker-notes"));
  EXPECT_TRUE(on("rec-auto-zoom"));

  find<QAbstractButton>("sys-audio-mode-1")->click();
  EXPECT_EQ(app_->settings.recording.sys_audio_mode, SysAudioMode::AllApps);
  EXPECT_TRUE(app_->settings.recording.sys_audio);
  find<QAbstractButton>("sys-audio-mode-0")->click();
  EXPECT_EQ(app_->settings.recording.sys_audio_mode, SysAudioMode::Off);
  EXPECT_FALSE(app_->settings.recording.sys_audio);
  find<QAbstractButton>("bar-style-1")->click();
  EXPECT_EQ(app_->settings.recording.bar_style, RecordBarStyle::Labeled);
}

// The speaker-notes switch applies its rule at once: on while no take is saving opens the notes,
// off asks the flow to close them; while a take is saving it changes only the setting.
TEST_F(RecordingPage, TheSpeakerNotesSwitchOpensAndClosesTheNotesAtOnce) {
  g_free = int64_t(100) << 30;
  vexil_ui::testing::ScopedCaptureFlow flow;
  open();
  auto* notes_switch = find<Switch>("speaker-notes");
  ASSERT_NE(notes_switch, nullptr);
  const auto notes_shown = [&] {
    return !app_->speaker_notes_window.isNull() && app_->speaker_notes_window->isVisible();
  };
  QTest::mouseClick(notes_switch, Qt::LeftButton);
  EXPECT_TRUE(app_->settings.recording.show_speaker_notes);
  EXPECT_TRUE(vexil_ui::testing::wait_for(notes_shown)) << "idle: open at once";
  QTest::mouseClick(notes_switch, Qt::LeftButton);
  EXPECT_FALSE(app_->settings.recording.show_speaker_notes);
  EXPECT_EQ(std::count(flow.calls().begin(), flow.calls().end(), "close_speaker_notes"), 1)
      << "off: closed";
  recordings::speaker_notes::close(*app_);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !notes_shown(); }));
  app_->phase = vexil_ui::state::RecordPhase::Saving;
  QTest::mouseClick(notes_switch, Qt::LeftButton);
  EXPECT_TRUE(app_->settings.recording.show_speaker_notes);
  run_for(50);
  EXPECT_FALSE(notes_shown()) << "saving: the setting only";
  app_->phase = vexil_ui::state::RecordPhase::Idle;
}

// The desktop-tidying switches (desktop icons, dock, menu bar and its items) and the menu bar's
// place in captures would do nothing on X11, so none of them is offered, whatever the stored
// settings say; nor is hiding other applications without a window manager.
TEST_F(RecordingPage, OffersNoDesktopTidyingSwitches) {
  g_free = int64_t(100) << 30;
  app_->settings.recording.hide_desktop_icons = true;
  app_->settings.recording.hide_other_apps = true;
  app_->settings.recording.hide_system_icons = true;
  open();
  for (const char* id : {"hide-sys-icons", "mb-icons", "mb-wifi", "hide-desk", "hide-dock-stage",
                         "hide-menu-bar-stage", "hide-other-apps", "include-menu"})
    EXPECT_EQ(view()->findChild<QWidget*>(QString::fromLatin1(id)), nullptr) << id;
  EXPECT_NE(view()->findChild<QWidget*>(QStringLiteral("hide-vexil")), nullptr);
}

// Other applications' windows can be minimised where a window manager runs: the switch is offered
// there, and only there, and changes the stored flag.
TEST(RecordingPageOtherApps, OfferedOnlyUnderAWindowManagerAndNoCleanDesktopForShots) {
  vexil_ui::testing::qt_app();
  const vexil_ui::testing::NoAnimations no_animations;
  i18n::manager::init(std::string("en-US"));
  for (const bool manager : {false, true}) {
    state::StateServices services = fake_disk();
    services.can_hide_other_apps = [manager] { return manager; };
    vexil_ui::testing::ScopedAppState app(services);
    app->settings.screenshot.takeover_prompted = true;
    open_settings_tab(*app, std::string("recording"));
    run_for(0);
    auto* view = qobject_cast<SettingsView*>(app->settings_window.data());
    ASSERT_NE(view, nullptr);
    auto* toggle = view->findChild<Switch*>(QStringLiteral("hide-other-apps"));
    EXPECT_EQ(toggle != nullptr, manager);
    if (toggle) {
      EXPECT_FALSE(toggle->on());
      QTest::mouseClick(toggle, Qt::LeftButton);
      run_for(0);
      EXPECT_TRUE(app->settings.recording.hide_other_apps);
      EXPECT_TRUE(toggle->on());
    }
    // A clean desktop for shots means hidden desktop icons: not offered, whatever is stored.
    app->settings.screenshot.clean_desktop = true;
    open_settings_tab(*app, std::string("screenshot"));
    run_for(0);
    EXPECT_EQ(view->page(), SettingsPage::Screenshot);
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("shot-clean")), nullptr);
    EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("shot-retina")), nullptr);
    view->close();
    run_for(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    close_shot_toast(*app);
  }
  i18n::manager::init(std::nullopt);
}

TEST_F(RecordingPage, HeadroomFollowsFreeSpaceAndTracks) {
  g_free = 0;
  app_->settings.recording.sys_audio_mode = SysAudioMode::AllApps;
  app_->settings.recording.sys_audio = true;
  app_->settings.recording.mic = true;
  open();
  struct Case {
    int64_t free;
    const char* text;
    int level;
  };
  const Case cases[] = {
      // A 1080p movie at 10 Mbit/s and two WAV tracks: 1,634,000 bytes a second.
      {980'400'000, "935.0 MB \u00b7 10 min", 2},
      {980'399'999, "935.0 MB \u00b7 9 min", 1},
      {98'039'999, "93.5 MB \u00b7 0 min", 0},
      {-1, "0 B \u00b7 0 min", 0},
  };
  for (const Case& c : cases) {
    headroom_reads(c.free, c.text);
    EXPECT_EQ(level(), c.level) << c.free;
  }
  // Both audio tracks off: 1,250,000 bytes a second.
  app_->settings.recording.sys_audio_mode = SysAudioMode::Off;
  app_->settings.recording.mic = false;
  headroom_reads(750'000'000, "715.3 MB \u00b7 10 min");
  EXPECT_EQ(level(), 2);
}

}  // namespace
}  // namespace vexil_ui::windows::app::settings

#include "vexil_ui/status_item.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <memory>
#include <thread>
#include <vector>

#include "vexil_core/quit.h"
#include "vexil_ui/actions/quit.h"
#include "vexil_ui/flow/hotkeys.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/run/tray_task.h"
#include "vexil_ui/state/dock.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/status_item_scope.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/recordings/capture_bar/opener.h"

namespace {
namespace status_item_test {

namespace vt = vexil_ui::testing;
namespace si = vexil_ui::status_item;

// The system tray of the tests: counts the icons shown and the menus popped up.
struct FakeTray {
  bool available = true;
  int shown = 0;
  int popups = 0;
  si::TrayBackend::Activated activated;
};

class FakeBackend : public si::TrayBackend {
 public:
  explicit FakeBackend(std::shared_ptr<FakeTray> tray) : tray_(std::move(tray)) {}
  bool available() override { return tray_->available; }
  void show(const QIcon& icon, Activated on_activated) override {
    EXPECT_FALSE(icon.isNull());
    ++tray_->shown;
    tray_->activated = std::move(on_activated);
  }
  void hide() override { --tray_->shown; }
  void popup(QMenu*) override { ++tray_->popups; }

 private:
  std::shared_ptr<FakeTray> tray_;
};

struct StatusItem : ::testing::Test {
  StatusItem() {
    si::set_backend_factory([t = tray] { return std::make_unique<FakeBackend>(t); });
    si::set_lead_entries(vexil_ui::run::launcher_entries);
    app->settings.screenshot.takeover_prompted = true;
    vexil_ui::flow::reset_shot_hotkey_debounce();
  }
  ~StatusItem() override {
    si::remove();
    si::set_backend_factory(nullptr);
  }
  QStringList labels() {
    QStringList out;
    for (QAction* a : si::current_menu()->actions())
      if (!a->isSeparator()) out << a->text();
    return out;
  }
  vt::QtAppFirst qt;
  vt::ScopedStatusItem status_item;
  std::shared_ptr<FakeTray> tray = std::make_shared<FakeTray>();
  vt::ScopedAppState app;
  vt::ScopedCaptureFlow flow;
};

TEST_F(StatusItem, MenuLabelsAndTheSettingSwitch) {
  app->settings.general.show_in_menubar = false;
  auto codes = si::install(*app);
  EXPECT_EQ(tray->shown, 0);
  EXPECT_EQ(si::current_menu(), nullptr);
  app->settings.general.show_in_menubar = true;
  app->settings.shortcuts.screenshot.area = "";
  si::sync(*app);
  EXPECT_EQ(tray->shown, 1);
  ASSERT_NE(si::current_menu(), nullptr);
  EXPECT_EQ(
      labels(),
      (QStringList{"Show Record Bar", "Capture Area", "Capture Full Screen\tSuper+Shift+3",
                   "Capture Window\tSuper+Shift+5", "Capture Previous Area\tSuper+Shift+6",
                   "Scrolling Capture\tSuper+Alt+Shift+4", "Capture Text\tSuper+Shift+2",
                   "Screenshot History", "Restore Recently Closed", QString::fromUtf8("Settings…"),
                   "Permissions", "Check for Updates…", "About Glimmet", "Quit\tCtrl+Q"}));
  app->settings.shortcuts.screenshot.area = "double-cmd";
  si::refresh_from_settings(*app);
  EXPECT_EQ(labels()[1], QString::fromUtf8("Capture Area\tSuper×2"));
  app->settings.general.show_in_menubar = false;
  si::sync(*app);
  EXPECT_EQ(tray->shown, 0);
  EXPECT_EQ(si::current_menu(), nullptr);
}

TEST_F(StatusItem, Clicks) {
  auto codes = si::install(*app);
  ASSERT_TRUE(tray->activated);
  // A single click opens the menu once a second click can no longer come.
  tray->activated(QSystemTrayIcon::Trigger, false);
  EXPECT_EQ(tray->popups, 0);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return tray->popups == 1; }));
  // A double click opens no menu and sends code 1.
  tray->activated(QSystemTrayIcon::Trigger, false);
  tray->activated(QSystemTrayIcon::DoubleClick, false);
  auto code = codes.try_recv();
  ASSERT_TRUE(code.ok());
  EXPECT_EQ(code.value(), si::TrayCommand::ShowBar);
  // A timer of the same length started after the first click (and a margin for coarse timers)
  // fires after the click's own would have: by then a menu it opened would be there.
  bool marker_fired = false;
  QTimer marker;
  marker.setSingleShot(true);
  marker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&marker, &QTimer::timeout, [&] { marker_fired = true; });
  marker.start(QApplication::doubleClickInterval() * 11 / 10 + 50);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return marker_fired; }));
  EXPECT_EQ(tray->popups, 1);
  // The context click and a Ctrl+click open it at once.
  tray->activated(QSystemTrayIcon::Context, false);
  tray->activated(QSystemTrayIcon::Trigger, true);
  EXPECT_EQ(tray->popups, 3);
}

TEST_F(StatusItem, TwoChoicesInOnePeriodAreBothPerformedInOrder) {
  auto* task = new vexil_ui::run::TrayTask(*app, si::install(*app));
  QMenu* menu = si::current_menu();
  ASSERT_NE(menu, nullptr);
  for (QAction* a : menu->actions())
    if (a->objectName() == "shot-menu-window" || a->objectName() == "shot-menu-history")
      a->trigger();
  EXPECT_TRUE(flow.calls().empty());  // the choices wait for the task
  task->tick();
  EXPECT_EQ(flow.calls(),
            (std::vector<std::string>{"open_shot_window_picker", "open_shot_history"}));
}

// "Capture Text" opens the text picker and "Permissions" the permissions window, from the
// tray as from the menus of the other platforms.
TEST_F(StatusItem, CaptureTextAndPrivacySettingsAreInTheMenu) {
  auto* task = new vexil_ui::run::TrayTask(*app, si::install(*app));
  for (QAction* a : si::current_menu()->actions())
    if (a->objectName() == "shot-menu-ocr") a->trigger();
  task->tick();
  EXPECT_EQ(flow.calls(), (std::vector<std::string>{"open_shot_area_picker_with 1"}));
  ASSERT_TRUE(app->permissions_window.isNull());
  for (QAction* a : si::current_menu()->actions())
    if (a->objectName() == "common-permissions-settings") a->trigger();
  task->tick();
  ASSERT_FALSE(app->permissions_window.isNull());
  delete app->permissions_window.data();
  delete task;
}

// "About Glimmet" opens the About window; choosing it again fronts that window, not a second.
TEST_F(StatusItem, AboutOpensOneWindow) {
  auto* task = new vexil_ui::run::TrayTask(*app, si::install(*app));
  auto choose_about = [&] {
    for (QAction* a : si::current_menu()->actions())
      if (a->objectName() == "menu-about") a->trigger();
    task->tick();
  };
  ASSERT_TRUE(app->about_window.isNull());
  choose_about();
  ASSERT_FALSE(app->about_window.isNull());
  QWidget* first = app->about_window.data();
  EXPECT_TRUE(first->isVisible());
  choose_about();
  EXPECT_EQ(app->about_window.data(), first);
  EXPECT_EQ(app->app_window_count, 1u);
  delete first;
  delete task;
}

// A second start of the program (the launcher's icon) asks for a reveal: the woken task brings
// back the capture bar the user had hidden, but leaves a picker on screen undisturbed.
TEST_F(StatusItem, ASecondStartRevealsTheHiddenBarUnlessAPickerIsUp) {
  auto* task = new vexil_ui::run::TrayTask(*app, si::install(*app));
  task->start();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
  auto reveal = [] {
    vexil_ui::state::dock_requests().request_reveal();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
  };
  auto* picker = new QWidget;
  app->shot_area_pickers.emplace_back(picker);
  app->bars_hidden = true;
  reveal();
  EXPECT_FALSE(vexil_ui::state::dock_requests().take_reveal()) << "the request was taken";
  EXPECT_TRUE(app->capture_bar_window.isNull());
  EXPECT_TRUE(app->bars_hidden);
  app->shot_area_pickers.clear();
  delete picker;
  reveal();
  EXPECT_FALSE(app->capture_bar_window.isNull());
  EXPECT_FALSE(app->bars_hidden);
  vexil_ui::windows::recordings::capture_bar::close(*app);
  delete task;
}

// Every row of the tray menu does what it says once the task runs it: the capture rows open their
// pickers or capture, the window rows open their windows. A row added without a case here fails.
TEST_F(StatusItem, EveryRowReachesItsOperation) {
  app->settings.screenshot.last_area.reset();
  auto* task = new vexil_ui::run::TrayTask(*app, si::install(*app));
  using Handle = QPointer<QWidget> vexil_ui::state::AppState::*;
  const struct {
    const char* row;
    const char* call;  // the capture flow's call, or null when a window opens
    Handle window;
  } rows[] = {
      {"shot-menu-area", "open_shot_area_picker_with 0", nullptr},
      {"shot-menu-fullscreen", "capture_fullscreen_on none intent 4", nullptr},
      {"shot-menu-window", "open_shot_window_picker", nullptr},
      {"shot-menu-previous", "open_shot_area_picker_with 0", nullptr},
      {"shot-menu-scrolling", "open_shot_area_picker_with 5", nullptr},
      {"shot-menu-ocr", "open_shot_area_picker_with 1", nullptr},
      {"shot-menu-history", "open_shot_history", nullptr},
      {"menu-restore-recently-closed", "restore_latest_shot", nullptr},
      {"menu-settings", nullptr, &vexil_ui::state::AppState::settings_window},
      {"common-permissions-settings", nullptr, &vexil_ui::state::AppState::permissions_window},
      {"menu-about", nullptr, &vexil_ui::state::AppState::about_window},
  };
  // Driven by tests of their own: the updater (updater_x11_test), quitting (below) and the
  // record bar rows (above).
  QStringList covered = {"menu-check-updates", "menu-quit", "vexil::NewRecording"};
  for (const auto& r : rows) {
    covered << QString::fromLatin1(r.row);
    QAction* action = si::current_menu()->findChild<QAction*>(QString::fromLatin1(r.row));
    ASSERT_NE(action, nullptr) << r.row;
    flow.calls().clear();
    vexil_ui::flow::reset_shot_hotkey_debounce();
    action->trigger();
    task->tick();
    if (r.call != nullptr) {
      EXPECT_EQ(flow.calls(), std::vector<std::string>{r.call}) << r.row;
    } else {
      QPointer<QWidget>& window = (*app).*(r.window);
      ASSERT_FALSE(window.isNull()) << r.row;
      EXPECT_TRUE(window->isVisible()) << r.row;
      delete window.data();
    }
  }
  for (QAction* a : si::current_menu()->actions()) {
    if (a->isSeparator()) continue;
    EXPECT_TRUE(covered.contains(a->objectName())) << a->objectName().toStdString();
  }
  delete task;
}

// Quit from the tray during a take ends the take first, then quits (once per process: in a child).
TEST_F(StatusItem, QuitDuringATakeEndsTheTakeThenQuits) {
  // The tray is made before the fork: the child has no threads to scale its icon with.
  auto* task = new vexil_ui::run::TrayTask(*app, si::install(*app));
  QAction* quit = si::current_menu()->findChild<QAction*>(QStringLiteral("menu-quit"));
  ASSERT_NE(quit, nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(20);  // a child stuck on a lock its parent's threads held ends instead of hanging
    vexil_ui::actions::set_watchdog_exit([](int) {});
    app->phase = vexil_ui::state::RecordPhase::Recording;
    quit->trigger();
    if (vexil_core::quitting()) ::_exit(2);  // the choice waits for the task
    task->tick();
    int failures = 0;
    if (app->phase != vexil_ui::state::RecordPhase::Idle) failures |= 4;
    if (!vexil_core::quitting() || vexil_ui::actions::watchdog_starts() != 1) failures |= 8;
    ::_exit(failures);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  delete task;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2 quit at once, 4 take left running, 8 no quit";
}

// A started task keeps no timer that would wake an idle program: a menu choice, and a code sent
// from another thread, wake it with a queued call and are performed on the next pass.
TEST_F(StatusItem, AStartedTaskIsWokenByWhatIsSentAndKeepsNoTimer) {
  auto* task = new vexil_ui::run::TrayTask(*app, si::install(*app));
  task->start();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);  // its first pass
  EXPECT_TRUE(task->findChildren<QTimer*>().isEmpty());
  for (QAction* a : si::current_menu()->actions())
    if (a->objectName() == "shot-menu-window") a->trigger();
  std::thread([] { si::send_command(si::TrayCommand::ShotHistory); }).join();
  EXPECT_TRUE(flow.calls().empty());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
  EXPECT_EQ(flow.calls(),
            (std::vector<std::string>{"open_shot_window_picker", "open_shot_history"}));
  delete task;
  si::send_command(si::TrayCommand::ShotHistory);  // the task is gone: the wake does nothing
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
  EXPECT_EQ(flow.calls().size(), 2u);
}

// Linux has no Dock: its "Show Record Bar" leads the tray menu, in the interface's language,
// and dispatches NewRecording, which brings the capture bar up in recording mode.
TEST_F(StatusItem, ShowRecordBarLeadsTheMenuAndBringsUpTheBarInRecordingMode) {
  auto* task = new vexil_ui::run::TrayTask(*app, si::install(*app));
  auto show_record_bar = [] {
    return si::current_menu()->findChild<QAction*>("vexil::NewRecording");
  };
  ASSERT_NE(show_record_bar(), nullptr);
  const QList<QAction*> actions = si::current_menu()->actions();
  EXPECT_EQ(actions.indexOf(show_record_bar()), 0);
  EXPECT_TRUE(actions.value(1)->isSeparator());
  EXPECT_EQ(show_record_bar()->text(), QStringLiteral("Show Record Bar"));
  vexil_ui::i18n::manager::init("zh-CN");
  si::refresh_from_settings(*app);
  EXPECT_EQ(show_record_bar()->text(), vexil_ui::i18n::manager::t("menu-show-record-bar"));
  EXPECT_NE(show_record_bar()->text(), QStringLiteral("Show Record Bar"));
  vexil_ui::i18n::manager::init("en-US");

  // Idle, with the bar last left in screenshot mode (as at launch).
  app->capture_bar_mode = vexil_ui::state::CaptureBarMode::Screenshot;
  app->bars_hidden = true;
  show_record_bar()->trigger();
  EXPECT_TRUE(app->capture_bar_window.isNull());  // the choice waits for the task
  task->tick();
  EXPECT_EQ(app->capture_bar_mode, vexil_ui::state::CaptureBarMode::Recording);
  EXPECT_FALSE(app->bars_hidden);
  ASSERT_FALSE(app->capture_bar_window.isNull());
  EXPECT_TRUE(app->capture_bar_window->isVisible());
  app->capture_bar_window->close();
  app->capture_bar_window.clear();
}

// While a take runs the menu offers Stop Recording first and keeps Show Record Bar: choosing it
// brings a hidden record bar back and leaves the take and the capture bar's mode alone.
TEST_F(StatusItem, ShowRecordBarDuringATakeOnlyBringsTheRecordBarBack) {
  auto* task = new vexil_ui::run::TrayTask(*app, si::install(*app));
  app->phase = vexil_ui::state::RecordPhase::Recording;
  app->capture_bar_mode = vexil_ui::state::CaptureBarMode::Screenshot;
  app->bars_hidden = true;
  QMenu* menu = si::current_menu();
  emit menu->aboutToShow();
  ASSERT_GE(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->objectName(), QStringLiteral("common-stop-recording"));
  EXPECT_EQ(menu->actions()[1]->objectName(), QStringLiteral("vexil::NewRecording"));
  menu->actions()[1]->trigger();
  task->tick();
  EXPECT_EQ(app->phase, vexil_ui::state::RecordPhase::Recording);
  EXPECT_EQ(app->capture_bar_mode, vexil_ui::state::CaptureBarMode::Screenshot);
  EXPECT_FALSE(app->bars_hidden);
  EXPECT_TRUE(app->capture_bar_window.isNull());
  EXPECT_FALSE(app->record_bar_window.isNull());
  EXPECT_TRUE(flow.calls().empty()) << "nothing saved, cancelled or restarted";
  if (QWidget* bar = app->record_bar_window.data()) bar->close();
  app->record_bar_window.clear();
  app->phase = vexil_ui::state::RecordPhase::Idle;
}

TEST_F(StatusItem, NoTrayOnTheSessionLogsAndWaits) {
  tray->available = false;
  auto codes = si::install(*app);
  EXPECT_EQ(tray->shown, 0);
  EXPECT_FALSE(si::present());
  tray->available = true;
  // It looks again every five seconds: the test runs that timer now.
  QTimer* retry = nullptr;
  for (QTimer* t : app->findChildren<QTimer*>())
    if (t->isActive() && t->interval() == 5000) retry = t;
  ASSERT_NE(retry, nullptr);
  EXPECT_EQ(tray->shown, 0);
  retry->start(0);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return tray->shown == 1; }));
  EXPECT_NE(si::current_menu(), nullptr);
}

}  // namespace status_item_test
}  // namespace

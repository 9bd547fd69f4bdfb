#include "vexil_ui/windows/shared/window_functions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <thread>

#include "vexil_ui/flow/openers.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/dock.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/windows/shared/dialogs.h"
#include "vexil_ui/windows/shared/panels.h"
#include "vexil_ui/x11/manual_move.h"
#include "vexil_ui/x11/win.h"

namespace {

using namespace vexil_ui;
using namespace vexil_ui::windows;

// A dialog window as the real ones are built: counted from its constructor.
class StubDialog : public QWidget {
  Q_OBJECT

 public:
  explicit StubDialog(state::AppState& app) { track_dialog_window(app, this); }
};

class OtherView : public QWidget {
  Q_OBJECT
};

// One turn of the event loop: deferred calls and deferred deletes run.
void turn_event_loop() {
  QEventLoop loop;
  QTimer::singleShot(0, &loop, &QEventLoop::quit);
  loop.exec();
  // Deletes asked for outside a running loop wait for an explicit turn.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int open_stub_dialogs() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<StubDialog*>(w) != nullptr) ++n;
  return n;
}

class WindowFunctions : public ::testing::Test {
 protected:
  void SetUp() override { vexil_ui::testing::qt_app(); }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    turn_event_loop();
  }
  StubDialog* open_settings_stub() {
    return open_dialog<StubDialog>(app_->settings_window, [this] { return new StubDialog(*app_); });
  }
  vexil_ui::testing::ScopedAppState app_;
};

TEST_F(WindowFunctions, OpenTwiceGivesOneFrontedWindowThenANewOneAfterClosing) {
  StubDialog* first = open_settings_stub();
  ASSERT_NE(first, nullptr);
  first->hide();  // behind everything
  StubDialog* again = open_settings_stub();
  EXPECT_EQ(again, first);
  EXPECT_TRUE(again->isVisible());
  EXPECT_EQ(open_stub_dialogs(), 1);
  EXPECT_EQ(app_->app_window_count, 1u);

  first->close();
  turn_event_loop();
  EXPECT_EQ(app_->app_window_count, 0u);
  EXPECT_TRUE(app_->settings_window.isNull());

  StubDialog* fresh = open_settings_stub();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(app_->settings_window.data(), fresh);
  EXPECT_EQ(open_stub_dialogs(), 1);
  EXPECT_EQ(app_->app_window_count, 1u);
}

TEST_F(WindowFunctions, ReopenedBeforeTheClosedWindowIsDeletedGivesANewWindow) {
  QPointer<StubDialog> first(open_settings_stub());
  ASSERT_FALSE(first.isNull());
  first->close();  // its deletion waits for the next turn of the loop
  ASSERT_FALSE(first.isNull());
  StubDialog* fresh = open_settings_stub();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, first.data());
  EXPECT_TRUE(fresh->isVisible());
  EXPECT_EQ(app_->settings_window.data(), fresh);
  EXPECT_EQ(open_settings_stub(), fresh);
  turn_event_loop();
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(open_stub_dialogs(), 1);
  EXPECT_EQ(app_->app_window_count, 1u);
}

TEST_F(WindowFunctions, AHandleOfAnotherViewTypeIsWindowNotFound) {
  auto* other = new OtherView;
  app_->settings_window = other;
  StubDialog* made = open_settings_stub();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(app_->settings_window.data(), made);
  delete other;
}

TEST_F(WindowFunctions, CountFallsPerClosedDialogAndNeverBelowZero) {
  StubDialog* a = open_settings_stub();
  StubDialog* b =
      open_dialog<StubDialog>(app_->updater_window, [this] { return new StubDialog(*app_); });
  StubDialog* c =
      open_dialog<StubDialog>(app_->permissions_window, [this] { return new StubDialog(*app_); });
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(app_->app_window_count, 3u);
  a->close();
  b->close();
  turn_event_loop();
  EXPECT_EQ(app_->app_window_count, 1u);

  // A release without its creation (the count was reset meanwhile) stays at 0.
  app_->app_window_count = 0;
  c->close();
  turn_event_loop();
  EXPECT_EQ(app_->app_window_count, 0u);

  app_->app_window_count = UINT32_MAX;
  auto* saturated = new StubDialog(*app_);
  EXPECT_EQ(app_->app_window_count, UINT32_MAX);
  delete saturated;
  EXPECT_EQ(app_->app_window_count, UINT32_MAX - 1);
  app_->app_window_count = 0;
}

TEST_F(WindowFunctions, DeferredPresentOfAClosedWindowRaisesOnlyTheOthers) {
  StubDialog* keep = open_settings_stub();
  StubDialog* gone =
      open_dialog<StubDialog>(app_->updater_window, [this] { return new StubDialog(*app_); });
  turn_event_loop();  // the deferred presents of both openings
  QPointer<QWidget> handle(gone);
  gone->close();
  turn_event_loop();
  ASSERT_TRUE(handle.isNull());
  present_dialog_window(handle);
  EXPECT_EQ(dialog_windows(), std::vector<QWidget*>{keep});
  EXPECT_TRUE(keep->isVisible());
}

TEST_F(WindowFunctions, DockRuleAtEveryPoint) {
  // The rule itself.
  EXPECT_TRUE(dock_icon_hidden(true, 0, false, 0));
  EXPECT_FALSE(dock_icon_hidden(false, 0, false, 0));
  EXPECT_FALSE(dock_icon_hidden(true, 1, false, 0));
  EXPECT_FALSE(dock_icon_hidden(true, 0, true, 0));
  EXPECT_FALSE(dock_icon_hidden(true, 0, false, 1));

  const auto hidden = [this] { return app_->dock_icon_hidden; };
  // Setting off: no window event ever hides the icon.
  app_->settings.general.hide_dock_icon = false;
  refresh_dock_icon(*app_);
  StubDialog* s = open_settings_stub();
  EXPECT_FALSE(hidden());
  s->close();
  turn_event_loop();
  EXPECT_FALSE(hidden());

  // Setting on: shown from the first dialog to the release of the last one.
  app_->settings.general.hide_dock_icon = true;
  refresh_dock_icon(*app_);
  EXPECT_TRUE(hidden());
  StubDialog* settings = open_settings_stub();
  EXPECT_FALSE(hidden());
  StubDialog* about =
      open_dialog<StubDialog>(app_->updater_window, [this] { return new StubDialog(*app_); });
  settings->close();
  turn_event_loop();
  EXPECT_FALSE(hidden());
  // An editor window keeps it while the last dialog closes.
  auto* editor = new OtherView;
  app_->annotate_windows.emplace_back(editor);
  about->close();
  turn_event_loop();
  EXPECT_FALSE(hidden());
  app_->annotate_windows.clear();
  delete editor;
  refresh_dock_icon(*app_);
  EXPECT_TRUE(hidden());
  // So does an area picker that needs the program active.
  app_->picker_activation = true;
  refresh_dock_icon(*app_);
  EXPECT_FALSE(hidden());
  app_->picker_activation = false;
  refresh_dock_icon(*app_);
  EXPECT_TRUE(hidden());
}

TEST_F(WindowFunctions, DialogListKeepsOneEntryPerWindowInOrder) {
  QWidget a, b, unregistered;
  prepare_app_window(&a);
  prepare_app_window(&b);
  prepare_app_window(&a);
  EXPECT_EQ(dialog_windows(), (std::vector<QWidget*>{&b, &a}));

  promote_if_dialog(&unregistered);
  EXPECT_FALSE(is_dialog_window(&unregistered));
  EXPECT_FALSE(unregistered.isVisible());
  EXPECT_EQ(x11::window_level(&unregistered), 0);

  {
    QWidget closed;
    prepare_app_window(&closed);
    EXPECT_EQ(dialog_windows().size(), 3u);
  }
  raise_dialog_windows();
  EXPECT_EQ(dialog_windows(), (std::vector<QWidget*>{&b, &a}));
  forget_dialog_window(&a);
  forget_dialog_window(&b);
  EXPECT_TRUE(dialog_windows().empty());
}

TEST_F(WindowFunctions, PruningDropsOnlyClosedPinsInOrder) {
  auto* first = new OtherView;
  auto* middle = new OtherView;
  auto* third = new OtherView;
  app_->shot_pins = {first, middle, third};
  delete middle;
  prune_shot_pins(*app_);
  ASSERT_EQ(app_->shot_pins.size(), 2u);
  EXPECT_EQ(app_->shot_pins[0].data(), first);
  EXPECT_EQ(app_->shot_pins[1].data(), third);
  delete first;
  delete third;
  prune_shot_pins(*app_);
  EXPECT_TRUE(app_->shot_pins.empty());

  std::vector<std::unique_ptr<OtherView>> twenty;
  for (int i = 0; i < 20; ++i) {
    twenty.push_back(std::make_unique<OtherView>());
    twenty.back()->show();
    app_->shot_pins.emplace_back(twenty.back().get());
  }
  prune_shot_pins(*app_);
  EXPECT_EQ(app_->shot_pins.size(), 20u);
  for (const auto& pin : twenty) EXPECT_TRUE(pin->isVisible());
  app_->shot_pins.clear();
}

TEST_F(WindowFunctions, NativeHelpersDoNothingOffscreenOrOffTheMainThread) {
  QWidget w;
  w.setGeometry(100, 100, 300, 200);
  w.show();
  auto every_helper = [&w] {
    x11::hide_window(&w);
    x11::send_window_back(&w);
    x11::force_window_front(&w);
    x11::order_front_regardless(&w);
    x11::hide_click_through(&w);
    x11::set_window_level(&w, 26);
    x11::drag_window_with_event(&w);
    x11::hide_title_buttons(&w);
    windows::place_toast_window(&w);
    windows::place_overlay_window(&w, vexil_app::settings::ShotOverlayCorner::TopRight, 0);
    windows::setup_badge_window(&w, {0, 0, 500, 500});
    x11::tint_named_window(QString(), 1, 0, 0);
    x11::hide_overlay_windows();
    x11::raise_and_activate(&w);
    x11::show_window_front(&w);
    return !x11::window_is_visible(&w) && !x11::window_frame(&w) && !x11::view_rect_on_screen(&w) &&
           !windows::screen_frames(10, 10) && !x11::compositing_manager_running();
  };
  EXPECT_TRUE(every_helper());
  bool off_main = false;
  std::thread([&] { off_main = every_helper(); }).join();
  EXPECT_TRUE(off_main);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.geometry(), QRect(100, 100, 300, 200));
  EXPECT_EQ(x11::window_level(&w), 0);
  EXPECT_FALSE(w.testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_FALSE(w.autoFillBackground());
  // The frame setter still applies the size (with its minimum) where it cannot place.
  x11::set_window_frame(&w, 5, 5, 50, 40);
  EXPECT_EQ(w.geometry(), QRect(100, 100, 80, 60));
}

TEST_F(WindowFunctions, OpenRecordBarShowsTheBarsAgain) {
  app_->bars_hidden = true;
  flow::open_record_bar(*app_);
  flow::sync_area_guide(*app_);
  flow::open_camera_pip(*app_);
  EXPECT_FALSE(app_->bars_hidden) << "the bar is shown again";
  EXPECT_FALSE(app_->capture_bar_window.isNull()) << "idle: the capture bar opens";
  app_->capture_bar_window->close();
  app_->capture_bar_window.clear();

  // The closers clear their handle whether or not a window was open.
  QPointer<QWidget> guide = new QWidget;
  guide->setAttribute(Qt::WA_DeleteOnClose);
  app_->area_guide_window = guide.data();
  flow::close_area_guide(*app_);
  flow::close_camera_pip(*app_);
  turn_event_loop();
  EXPECT_TRUE(guide.isNull());
  EXPECT_TRUE(app_->area_guide_window.isNull());
}

}  // namespace

#include "window_functions_test.moc"

// The takeover prompt: one window for many requests, the answer stored once, the bindings named.
#include "vexil_ui/windows/screenshots/takeover/shot_takeover_view.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include "vexil_ui/flow/flow.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"

namespace vexil_ui::windows::screenshots::takeover {
namespace {

using vexil_ui::testing::run_for;
using vexil_ui::testing::wait_for;

TEST(ShotTakeover, OneWindowOneAnswerNeverAskedAgain) {
  vexil_ui::testing::qt_app();
  vexil_ui::testing::ScopedAppState app;
  int rebuilds = 0;
  auto saved_hook = ShotTakeoverView::rebuild_hook();
  ShotTakeoverView::rebuild_hook() = [&](state::AppState&) { ++rebuilds; };
  app->settings.screenshot.takeover_prompted = false;
  app->settings.screenshot.hotkey_takeover = true;
  int changes = 0;
  QObject::connect(app.operator->(), &state::AppState::changed, [&] { ++changes; });

  open_shot_takeover_prompt(*app);
  QWidget* first = app->shot_takeover_window.data();
  ASSERT_NE(first, nullptr);
  open_shot_takeover_prompt(*app);
  EXPECT_EQ(app->shot_takeover_window.data(), first);
  EXPECT_EQ(first->findChild<QLabel*>(QStringLiteral("takeover-body"))->text(),
            QStringLiteral("While Glimmet runs it can keep Super+Shift+3 / Super+Shift+4 / "
                           "Super+Shift+5 to itself, so your desktop or another program bound to "
                           "the same keys doesn’t act on them too. Take over, or leave the "
                           "keys shared."));
  // As tall as its content: the buttons end one margin (20 px) above the window's bottom.
  first->show();
  auto* keep = first->findChild<QPushButton*>(QStringLiteral("takeover-keep"));
  const auto below_buttons = [&] {
    return first->height() - keep->mapTo(first, QPoint(0, keep->height())).y();
  };
  EXPECT_TRUE(wait_for([&] { return below_buttons() == 20; }));
  EXPECT_EQ(first->width(), kWidth);
  EXPECT_EQ(first->height() - keep->mapTo(first, QPoint(0, keep->height())).y(), 20);
  keep->click();
  EXPECT_TRUE(wait_for([&] { return app->shot_takeover_window.isNull() && rebuilds > 0; }));
  vexil_ui::testing::settle();  // a second rebuild or change would be in by now
  app->flush_settings();
  EXPECT_FALSE(app->settings.screenshot.hotkey_takeover);
  EXPECT_TRUE(app->settings.screenshot.takeover_prompted);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(rebuilds, 1);
  EXPECT_TRUE(app->shot_takeover_window.isNull());
  // The next screenshot does not ask.
  flow::maybe_shot_takeover_prompt(*app);
  EXPECT_TRUE(app->shot_takeover_window.isNull());
  ShotTakeoverView::rebuild_hook() = saved_hook;
}

// Opened beside a picker, the prompt would be frozen into its still half drawn: it waits for
// the picker to close, and requests made meanwhile share the one wait.
TEST(ShotTakeover, WaitsUntilThePickerIsClosed) {
  vexil_ui::testing::qt_app();
  vexil_ui::testing::ScopedAppState app;
  app->settings.screenshot.takeover_prompted = false;
  auto* picker = new QWidget;
  app->shot_area_pickers.emplace_back(picker);
  EXPECT_TRUE(capture_in_progress(*app));
  open_shot_takeover_prompt_after_capture(*app, 10);
  open_shot_takeover_prompt_after_capture(*app, 10);
  QPointer<QTimer> watch = app->findChild<QTimer*>(QStringLiteral("vexil-takeover-wait"));
  ASSERT_FALSE(watch.isNull());
  EXPECT_EQ(app->findChildren<QTimer*>(QStringLiteral("vexil-takeover-wait")).size(), 1);
  {  // two looks while the picker is up
    QSignalSpy looks(watch.data(), &QTimer::timeout);
    EXPECT_TRUE(wait_for([&] { return looks.size() >= 2; }));
  }
  EXPECT_TRUE(app->shot_takeover_window.isNull());
  delete picker;
  EXPECT_FALSE(capture_in_progress(*app));
  ASSERT_TRUE(wait_for([&] { return !app->shot_takeover_window.isNull(); }));
  QWidget* prompt = app->shot_takeover_window.data();
  prompt->findChild<QPushButton*>(QStringLiteral("takeover-accept"))->click();
  ASSERT_TRUE(wait_for([&] { return app->shot_takeover_window.isNull(); }));
  // Answered before a late request fires: nothing opens again.
  open_shot_takeover_prompt_after_capture(*app, 10);
  watch = app->findChild<QTimer*>(QStringLiteral("vexil-takeover-wait"));
  ASSERT_FALSE(watch.isNull());
  EXPECT_TRUE(wait_for([&] { return watch.isNull(); }));  // it looked once and ended
  EXPECT_TRUE(app->shot_takeover_window.isNull());
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::takeover

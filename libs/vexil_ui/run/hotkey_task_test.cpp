#include "vexil_ui/run/hotkey_task.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"

namespace {

namespace vt = vexil_ui::testing;
using vexil_ui::flow::ShotHotkey;
using vexil_ui::run::HotkeyTask;

struct Fixture {
  Fixture() {
    auto [kind_tx, kind_rx] = vexil_core::channel<ShotHotkey>();
    auto [cap_tx, cap_rx] = vexil_core::channel<std::pair<uint64_t, std::string>>();
    kinds = std::move(kind_tx);
    captures = std::move(cap_tx);
    HotkeyTask::Services services{
        [this](vexil_ui::state::AppState&, ShotHotkey k) { dispatched.push_back(k); },
        [this](vexil_ui::state::AppState&) { ++keep_alives; },
        [this] { return quitting; },
    };
    task = new HotkeyTask(
        *app, vexil_ui::flow::HotkeyReceivers{std::move(kind_rx), std::move(cap_rx)}, services);
    QObject::connect(app.operator->(), &vexil_ui::state::AppState::changed,
                     [this] { ++notifications; });
  }

  vt::QtAppFirst qt;
  vt::ScopedAppState app;
  std::optional<vexil_core::Channel<ShotHotkey>::Sender> kinds;
  std::optional<vexil_core::Channel<std::pair<uint64_t, std::string>>::Sender> captures;
  HotkeyTask* task = nullptr;
  std::vector<ShotHotkey> dispatched;
  int keep_alives = 0;
  int notifications = 0;
  bool quitting = false;
};

TEST(HotkeyTask, EachKindOncePerPeriodInOrderOfFirstArrival) {
  Fixture f;
  for (ShotHotkey k : {ShotHotkey::Area, ShotHotkey::Area, ShotHotkey::Window, ShotHotkey::Area})
    f.kinds->send(k);
  f.task->tick();
  EXPECT_EQ(f.dispatched, (std::vector<ShotHotkey>{ShotHotkey::Area, ShotHotkey::Window}));
  f.kinds->send(ShotHotkey::Area);
  f.task->tick();
  EXPECT_EQ(f.dispatched.size(), 3u);
}

TEST(HotkeyTask, OnlyTheLastCaptureOfTheCurrentNumberApplies) {
  Fixture f;
  f.app->shortcut_capture_seq = 7;
  f.captures->send({7, "double-shift"});
  f.captures->send({7, "double-alt"});
  f.task->tick();
  EXPECT_EQ(f.app->captured_shortcut, std::optional<std::string>("double-alt"));
  EXPECT_EQ(f.notifications, 1);
  // The last one drained belongs to an earlier capture: nothing changes, nothing is told.
  f.captures->send({7, "double-cmd"});
  f.captures->send({6, "double-ctrl"});
  f.task->tick();
  EXPECT_EQ(f.app->captured_shortcut, std::optional<std::string>("double-alt"));
  EXPECT_EQ(f.notifications, 1);
}

TEST(HotkeyTask, KeepAliveEachPeriodUntilQuitBeganWhileDispatchGoesOn) {
  Fixture f;
  for (int i = 0; i < 3; ++i) f.task->tick();
  EXPECT_EQ(f.keep_alives, 3);
  f.quitting = true;
  f.kinds->send(ShotHotkey::Ocr);
  for (int i = 0; i < 3; ++i) f.task->tick();
  EXPECT_EQ(f.keep_alives, 3);
  EXPECT_EQ(f.dispatched, std::vector<ShotHotkey>{ShotHotkey::Ocr});
}

TEST(HotkeyTask, ADisconnectedChannelIsAnEmptyOne) {
  Fixture f;
  f.kinds.reset();
  f.captures.reset();
  f.task->tick();
  EXPECT_TRUE(f.dispatched.empty());
}

TEST(HotkeyTask, AWakeFromTheListenerThreadQueuesOneDrain) {
  Fixture f;
  const std::function<void()> wake = f.task->waker();
  std::thread listener([&] {
    f.kinds->send(ShotHotkey::Area);
    wake();
    f.kinds->send(ShotHotkey::Window);
    wake();  // a drain is queued already
  });
  listener.join();
  EXPECT_TRUE(f.dispatched.empty());  // nothing runs on the listener's thread
  QCoreApplication::sendPostedEvents(f.task, QEvent::MetaCall);
  EXPECT_EQ(f.dispatched, (std::vector<ShotHotkey>{ShotHotkey::Area, ShotHotkey::Window}));
  EXPECT_EQ(f.keep_alives, 0);  // a wake is no timer period
  // Once drained, the next wake queues again.
  f.kinds->send(ShotHotkey::Ocr);
  wake();
  QCoreApplication::sendPostedEvents(f.task, QEvent::MetaCall);
  EXPECT_EQ(f.dispatched.size(), 3u);
  // After the task is gone a wake does nothing.
  delete f.task;
  f.task = nullptr;
  wake();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(f.dispatched.size(), 3u);
}

}  // namespace

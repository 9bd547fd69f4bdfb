#include "vexil_ui/shell/defer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>
#include <new>
#include <string>

#include "vexil_ui/testing/qt_app.h"

namespace {

using namespace vexil_ui::shell;

void run_until(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 2000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

TEST(Defer, RunsAfterTheCurrentEventInOrderAndSkipsAGoneContext) {
  vexil_ui::testing::qt_app();
  std::string order;
  auto context = std::make_unique<QObject>();
  vexil_ui::shell::defer([&] { order += 'a'; });
  defer(context.get(), [&] { order += 'x'; });
  defer([&] { order += 'b'; });
  EXPECT_EQ(order, "") << "nothing runs inside the call";
  context.reset();
  run_until([&] { return order.size() >= 2; });
  EXPECT_EQ(order, "ab");
}

TEST(Defer, BackgroundWorkComesBackToTheMainThread) {
  vexil_ui::testing::qt_app();
  QThread* main_thread = QThread::currentThread();
  QThread* worker = nullptr;
  QThread* continued_on = nullptr;
  std::atomic<bool> empty_continuation_done{false};
  vexil_ui::shell::in_background([&]() -> std::function<void()> {
    empty_continuation_done = true;
    return {};
  });
  in_background([&]() -> std::function<void()> {
    worker = QThread::currentThread();
    return [&] { continued_on = QThread::currentThread(); };
  });
  run_until([&] { return continued_on != nullptr; });
  EXPECT_NE(worker, main_thread);
  EXPECT_EQ(continued_on, main_thread);
  run_until([&] { return empty_continuation_done.load(); });
  EXPECT_TRUE(empty_continuation_done.load());
}

// Nothing thrown on a worker ends the program: the request is told on the main thread, and the
// lane takes the next task.
TEST(Defer, AThrowingTaskFailsItsRequestAndTheLaneGoesOn) {
  vexil_ui::testing::qt_app();
  std::string error;
  bool continued = false;
  vexil_ui::shell::in_lane(
      Lane::Decode, []() -> std::function<void()> { throw std::bad_alloc(); },
      [&](const std::string& e) { error = e; });
  run_until([&] { return !error.empty(); });
  EXPECT_EQ(error, "out of memory");
  in_lane(Lane::Decode, [&]() -> std::function<void()> { return [&] { continued = true; }; });
  run_until([&] { return continued; });
  EXPECT_TRUE(continued);
}

// Decodes that never end leave the capture lane free.
TEST(Defer, CapturesDoNotWaitForDecodes) {
  vexil_ui::testing::qt_app();
  // Shared with the decodes, which may outlive a failed test and reach the next one.
  struct Decodes {
    std::atomic<bool> release{false};
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
  };
  auto decodes = std::make_shared<Decodes>();
  for (int i = 0; i < 8; ++i)
    vexil_ui::shell::in_lane(Lane::Decode, [decodes]() -> std::function<void()> {
      ++decodes->started;
      while (!decodes->release) QThread::msleep(1);
      ++decodes->finished;
      return {};
    });
  run_until([&] { return decodes->started.load() > 0; });
  bool captured = false;
  vexil_ui::shell::in_lane(Lane::Capture,
                           [&]() -> std::function<void()> { return [&] { captured = true; }; });
  run_until([&] { return captured; });
  EXPECT_TRUE(captured);
  EXPECT_LE(decodes->started.load(), 2) << "two decodes at a time";
  decodes->release = true;
  run_until([&] { return decodes->finished.load() == 8; });
  EXPECT_EQ(decodes->finished.load(), 8);
}

}  // namespace

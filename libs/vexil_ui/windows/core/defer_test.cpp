#include "vexil_ui/windows/core/defer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>
#include <string>

#include "vexil_ui/testing/qt_app.h"

namespace {

using namespace vexil_ui::windows;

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
  defer([&] { order += 'a'; });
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
  in_background([&]() -> std::function<void()> {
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

}  // namespace

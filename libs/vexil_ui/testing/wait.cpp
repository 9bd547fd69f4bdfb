#include "vexil_ui/testing/wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>

#include "vexil_ui/shell/lanes.h"

namespace vexil_ui::testing {

void run_for(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool wait_for(const std::function<bool()>& done, int limit_ms) {
  const QDeadlineTimer deadline(limit_ms);
  while (!done()) {
    if (deadline.hasExpired()) return done();
    run_for(5);  // the loop sleeps until an event comes or 5 ms passed
  }
  return true;
}

bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  return wait_for(done, static_cast<int>(limit.count()));
}

bool settle(int limit_ms) {
  const bool idle = wait_for([] { return shell::lanes_idle(); }, limit_ms);
  // The closures handed back were posted before their lane went idle; one turn of the loop runs
  // them and the zero-time timers they start.
  run_for(0);
  run_for(0);
  return idle;
}

namespace {

class LanesFinished : public ::testing::EmptyTestEventListener {
  void OnTestProgramEnd(const ::testing::UnitTest&) override {
    if (!shell::finish_lanes(std::chrono::minutes(1)))
      std::fprintf(stderr, "work on a worker lane outlived the tests by a minute\n");
  }
};

}  // namespace

void finish_lanes_at_program_end() {
  static const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new LanesFinished);
    return true;
  }();
  (void)registered;
}

}  // namespace vexil_ui::testing

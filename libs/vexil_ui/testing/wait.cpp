#include "vexil_ui/testing/wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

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

bool settle(int limit_ms) {
  const bool idle = wait_for([] { return shell::lanes_idle(); }, limit_ms);
  // The closures handed back were posted before their lane went idle; one turn of the loop runs
  // them and the zero-time timers they start.
  run_for(0);
  run_for(0);
  return idle;
}

}  // namespace vexil_ui::testing

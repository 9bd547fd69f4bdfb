#include "vexil_ui/testing/wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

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

}  // namespace vexil_ui::testing

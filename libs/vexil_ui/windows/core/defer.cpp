#include "vexil_ui/windows/core/defer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRunnable>
#include <QThreadPool>
#include <QTimer>
#include <utility>

namespace vexil_ui::windows {

void defer(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || !fn) return;
  QTimer::singleShot(0, app, std::move(fn));
}

void defer(const QObject* context, std::function<void()> fn) {
  if (context == nullptr || !fn || QCoreApplication::instance() == nullptr) return;
  QTimer::singleShot(0, context, std::move(fn));
}

void in_background(std::function<std::function<void()>()> work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || !work) return;
  QPointer<QCoreApplication> weak_app(app);
  QThreadPool::globalInstance()->start([work = std::move(work), weak_app] {
    std::function<void()> then = work();
    if (!then) return;
    // A queued call to an application that has gone is dropped with its event queue.
    QCoreApplication* now = QCoreApplication::instance();
    if (now == nullptr || now != weak_app) return;
    QMetaObject::invokeMethod(now, std::move(then), Qt::QueuedConnection);
  });
}

}  // namespace vexil_ui::windows

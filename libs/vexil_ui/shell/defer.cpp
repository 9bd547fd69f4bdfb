#include "vexil_ui/shell/defer.h"

#include <malloc.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QRunnable>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <utility>

#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/shell/lanes.h"

namespace vexil_ui::shell {

namespace {

// The lanes' pools live as long as the process: a decode waiting for room must not hold up the
// exit, as joining a pool's threads at static destruction would.
QThreadPool& pool(Lane lane) {
  switch (lane) {
    case Lane::Capture: {
      static QThreadPool* capture = [] {
        auto* p = new QThreadPool;
        p->setObjectName(QStringLiteral("vexil-capture"));
        p->setMaxThreadCount(4);
        return p;
      }();
      return *capture;
    }
    case Lane::Decode: {
      static QThreadPool* decode = [] {
        auto* p = new QThreadPool;
        p->setObjectName(QStringLiteral("vexil-decode"));
        p->setMaxThreadCount(2);
        return p;
      }();
      return *decode;
    }
    case Lane::General:
      break;
  }
  return *QThreadPool::globalInstance();
}

// The application `weak_app` still is; otherwise the call is dropped with its event queue.
void to_main(const QPointer<QCoreApplication>& weak_app, std::function<void()> fn) {
  QCoreApplication* now = QCoreApplication::instance();
  if (now == nullptr || now != weak_app) return;
  QMetaObject::invokeMethod(now, std::move(fn), Qt::QueuedConnection);
}

}  // namespace

void defer(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || !fn) return;
  QTimer::singleShot(0, app, std::move(fn));
}

void defer(const QObject* context, std::function<void()> fn) {
  if (context == nullptr || !fn || QCoreApplication::instance() == nullptr) return;
  QTimer::singleShot(0, context, std::move(fn));
}

void in_lane(Lane lane, BackgroundWork work, BackgroundFailure failed, int priority) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || !work) return;
  QPointer<QCoreApplication> weak_app(app);
  pool(lane).start(
      [work = std::move(work), failed = std::move(failed), weak_app]() mutable {
        std::function<void()> then;
        std::string error;
        try {
          then = work();
        } catch (const std::bad_alloc&) {
          error = "out of memory";
        } catch (const std::exception& e) {
          error = e.what();
        } catch (...) {
          error = "unknown exception";
        }
        work = nullptr;  // what the work captured goes now, on this thread
        if (!error.empty()) {
          shell::dlog::warn("background task failed: " + error);
          if (failed)
            to_main(weak_app,
                    [failed = std::move(failed), error = std::move(error)] { failed(error); });
          return;
        }
        if (then) to_main(weak_app, std::move(then));
      },
      priority);
}

void in_background(BackgroundWork work, BackgroundFailure failed) {
  in_lane(Lane::General, std::move(work), std::move(failed));
}

void return_freed_memory() {
  static std::atomic<bool> pending{false};
  if (pending.exchange(true)) return;
  QThreadPool::globalInstance()->start([] {
    pending.store(false);
    ::malloc_trim(0);
  });
}

bool lanes_idle() {
  // A pool's thread takes the next queued task before it counts as idle, so no active thread
  // means an empty queue too.
  for (Lane lane : {Lane::General, Lane::Capture, Lane::Decode})
    if (pool(lane).activeThreadCount() != 0) return false;
  return true;
}

bool finish_lanes(std::chrono::milliseconds limit) {
  const QDeadlineTimer deadline(limit);
  bool done = true;
  for (Lane lane : {Lane::General, Lane::Capture, Lane::Decode}) {
    const auto left = static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0));
    done = pool(lane).waitForDone(left) && done;
  }
  return done;
}

}  // namespace vexil_ui::shell

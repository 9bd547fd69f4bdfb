#include "vexil_ui/roads/capture_line.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <utility>

#include "vexil_app/shot_image_overlay/decode_budget.h"

namespace vexil_ui::roads {

// What the turns keep of their line: they may outlive it (a job still on a worker at exit).
struct CaptureLine::Shared {
  std::atomic<size_t> running{0};
  CaptureLine* line = nullptr;  // main thread only; none once the line is gone
};

namespace {

// Runs `fn` on the main thread: at once when there, otherwise queued to it (dropped when the
// application is gone).
void on_main(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  if (QThread::currentThread() == app->thread()) {
    fn();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

}  // namespace

CaptureLine::CaptureLine(CaptureLineLimits limits, Room room)
    : limits_(limits), room_(std::move(room)), shared_(std::make_shared<Shared>()) {
  shared_->line = this;
}

CaptureLine::~CaptureLine() { shared_->line = nullptr; }

bool CaptureLine::push(Start start, bool first) {
  if (!start) return false;
  if (waiting_.size() >= limits_.waiting) return false;
  if (first)
    waiting_.push_front(std::move(start));
  else
    waiting_.push_back(std::move(start));
  pump();
  return true;
}

size_t CaptureLine::running() const { return shared_->running.load(); }

size_t CaptureLine::waiting() const { return waiting_.size(); }

void CaptureLine::pump() {
  // A capture that starts and ends at once (a failure told on the spot) ends its turn inside
  // this loop: the loop goes on rather than nesting.
  if (pumping_) return;
  pumping_ = true;
  while (!waiting_.empty()) {
    const size_t now = shared_->running.load();
    if (now >= limits_.running) break;
    if (now > 0 && room_ && !room_()) break;
    Start start = std::move(waiting_.front());
    waiting_.pop_front();
    shared_->running.fetch_add(1);
    std::weak_ptr<Shared> weak = shared_;
    Turn turn(static_cast<const void*>(nullptr), [weak](const void*) {
      on_main([weak] {
        auto shared = weak.lock();
        if (!shared) return;
        shared->running.fetch_sub(1);
        if (shared->line != nullptr) shared->line->pump();
      });
    });
    start(std::move(turn));
  }
  pumping_ = false;
}

CaptureLine& capture_line() {
  static CaptureLine line({}, [] {
    const auto& budget = vexil_app::shot_image_overlay::picture_budget();
    return budget.held_bytes() < budget.limits().max_bytes;
  });
  return line;
}

}  // namespace vexil_ui::roads

#include "vexil_ui/run/url_task.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "vexil_core/timeline.h"
#include "vexil_ui/run/url_commands.h"
#include "vexil_ui/state/state.h"

namespace vexil_ui::run {

namespace {

std::mutex g_wake_mu;
std::function<void()> g_wake;  // set while a URL task lives

void take_queued(UrlReceiver& urls, std::deque<std::string>& taken) {
  for (auto next = urls.try_recv(); next.ok(); next = urls.try_recv())
    taken.push_back(std::move(next.value()));
}

void run_url(state::AppState& app, const std::string& url) {
  vexil_core::timeline::mark("URL task run");
  run::url_commands::handle(app, url);
}

// The task's own state: the links taken from the channel and not yet carried out, and whether a
// pass is queued on the main thread already (wakes while one is queued add none).
struct TaskState {
  TaskState(state::AppState& a, UrlReceiver r, UrlSlice s) : app(a), urls(std::move(r)), slice(s) {}
  // The task's anchor is a child of the state: its passes run while the state lives.
  state::AppState& app;
  UrlReceiver urls;
  UrlSlice slice;
  std::deque<std::string> taken;
  std::atomic<bool> queued{false};
};

void queue_pass(QObject* anchor, const std::shared_ptr<TaskState>& task) {
  if (task->queued.exchange(true)) return;
  QMetaObject::invokeMethod(
      anchor,
      [anchor, task] {
        // Cleared first: a link queued while this pass runs wakes another.
        task->queued.store(false);
        // A slice left links behind: the next pass is queued behind what the event loop has
        // waiting (input, timers, other work), so a flood never holds the loop for long.
        if (drain_url_slice(task->app, task->urls, task->taken, task->slice))
          queue_pass(anchor, task);
      },
      Qt::QueuedConnection);
}

}  // namespace

void wake_url_task() {
  std::lock_guard lock(g_wake_mu);
  if (g_wake) g_wake();
}

void drain_urls(state::AppState& app, UrlReceiver& urls) {
  std::deque<std::string> taken;
  take_queued(urls, taken);
  for (const std::string& url : taken) run_url(app, url);
}

bool drain_url_slice(state::AppState& app, UrlReceiver& urls, std::deque<std::string>& taken,
                     const UrlSlice& slice) {
  take_queued(urls, taken);
  const auto until = std::chrono::steady_clock::now() + slice.time;
  for (size_t done = 0; !taken.empty() && done < slice.links; ++done) {
    // Taken off the queue first: a link may run a nested event loop (a dialog) that passes again.
    const std::string url = std::move(taken.front());
    taken.pop_front();
    run_url(app, url);
    if (std::chrono::steady_clock::now() >= until) break;
  }
  return !taken.empty();
}

void url_task(state::AppState& app, UrlReceiver urls, UrlSlice slice) {
  auto task = std::make_shared<TaskState>(app, std::move(urls), slice);
  // No timer: every sender wakes the task (open_urls), and the URLs queued before it started (the
  // command line's) are drained by the first queued call. An idle program does not wake for it.
  // The anchor clears the wake before the queue it posts to goes.
  auto* anchor = new QObject(&app);
  QObject::connect(anchor, &QObject::destroyed, [] {
    std::lock_guard lock(g_wake_mu);
    g_wake = nullptr;
  });
  {
    std::lock_guard lock(g_wake_mu);
    g_wake = [anchor, task] { queue_pass(anchor, task); };
  }
  wake_url_task();
}

}  // namespace vexil_ui::run

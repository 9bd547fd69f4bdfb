#include "vexil_ui/run/url_task.h"

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vexil_core/timeline.h"
#include "vexil_ui/run/url_commands.h"
#include "vexil_ui/state/state.h"

namespace vexil_ui::run {

namespace {

std::mutex g_wake_mu;
std::function<void()> g_wake;  // set while a URL task lives

}  // namespace

void wake_url_task() {
  std::lock_guard lock(g_wake_mu);
  if (g_wake) g_wake();
}

void drain_urls(UrlReceiver& urls) {
  std::vector<std::string> taken;
  for (auto next = urls.try_recv(); next.ok(); next = urls.try_recv())
    taken.push_back(std::move(next.value()));
  for (const std::string& url : taken) {
    vexil_core::timeline::mark("URL task run");
    run::url_commands::handle(url);
  }
}

void url_task(state::AppState& app, UrlReceiver urls) {
  auto receiver = std::make_shared<UrlReceiver>(std::move(urls));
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
    g_wake = [anchor, receiver] {
      QMetaObject::invokeMethod(
          anchor, [receiver] { drain_urls(*receiver); }, Qt::QueuedConnection);
    };
  }
  wake_url_task();
}

}  // namespace vexil_ui::run

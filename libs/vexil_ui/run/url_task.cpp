#include "vexil_ui/run/url_task.h"

#include <QTimer>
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
  auto* timer = new QTimer(&app);
  timer->setInterval(50);
  QObject::connect(timer, &QTimer::timeout, &app, [receiver] { drain_urls(*receiver); });
  timer->start();
  // A URL handed over wakes the task at once with a queued call; the timer stays for what comes
  // without a wake. The anchor clears the wake before the queue it posts to goes.
  auto* anchor = new QObject(&app);
  QObject::connect(anchor, &QObject::destroyed, [] {
    std::lock_guard lock(g_wake_mu);
    g_wake = nullptr;
  });
  std::lock_guard lock(g_wake_mu);
  g_wake = [anchor, receiver] {
    QMetaObject::invokeMethod(
        anchor, [receiver] { drain_urls(*receiver); }, Qt::QueuedConnection);
  };
}

}  // namespace vexil_ui::run

#include "vexil_ui/run/url_task.h"

#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "vexil_ui/run/url_commands.h"
#include "vexil_ui/state/state.h"

namespace vexil_ui::run {

void drain_urls(UrlReceiver& urls) {
  std::vector<std::string> taken;
  for (auto next = urls.try_recv(); next.ok(); next = urls.try_recv())
    taken.push_back(std::move(next.value()));
  for (const std::string& url : taken) run::url_commands::handle(url);
}

void url_task(state::AppState& app, UrlReceiver urls) {
  auto receiver = std::make_shared<UrlReceiver>(std::move(urls));
  auto* timer = new QTimer(&app);
  timer->setInterval(50);
  QObject::connect(timer, &QTimer::timeout, &app, [receiver] { drain_urls(*receiver); });
  timer->start();
}

}  // namespace vexil_ui::run

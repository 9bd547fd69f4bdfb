// The URL task: every 50 ms on the main thread it takes the URLs queued so far and carries each
// out in order.
#pragma once

#include "vexil_ui/run/run.h"

namespace vexil_ui::run {

// Lives as long as `app`.
void url_task(state::AppState& app, UrlReceiver urls);
// One period: every URL queued now, in order.
void drain_urls(UrlReceiver& urls);

}  // namespace vexil_ui::run

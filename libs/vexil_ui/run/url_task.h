// The URL task: on the main thread it takes the URLs queued so far and carries each out in order,
// woken by wake_url_task() when a URL is queued and once when it starts (for the URLs queued
// before it); it has no timer.
#pragma once

#include "vexil_ui/run/run.h"

namespace vexil_ui::run {

// Lives as long as `app`.
void url_task(state::AppState& app, UrlReceiver urls);
// One pass: every URL queued now, in order.
void drain_urls(UrlReceiver& urls);
// Queues a drain on the main thread (any thread; nothing while no task lives).
void wake_url_task();

}  // namespace vexil_ui::run

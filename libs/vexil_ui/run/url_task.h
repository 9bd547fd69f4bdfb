// The URL task: on the main thread it takes the URLs queued so far and carries them out in order,
// a bounded slice a pass (a flood of links lets the event loop turn between slices), woken by
// wake_url_task() when a URL is queued and once when it starts (for the URLs queued before it);
// it has no timer.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>

#include "vexil_ui/run/run.h"

namespace vexil_ui::run {

// How much one pass of the task carries out: it stops after `links` links, or once `time` has
// gone by (a link is never cut short).
struct UrlSlice {
  size_t links = 16;
  std::chrono::milliseconds time{20};
};

// Lives as long as `app`.
void url_task(state::AppState& app, UrlReceiver urls, UrlSlice slice = {});
// One pass: every URL queued now, in order, carried out on `app`.
void drain_urls(state::AppState& app, UrlReceiver& urls);
// One slice: takes what is queued in `urls` into `taken`, then carries out from its front what
// `slice` allows; true when links are left in `taken` for another pass.
bool drain_url_slice(state::AppState& app, UrlReceiver& urls, std::deque<std::string>& taken,
                     const UrlSlice& slice);
// Queues a drain on the main thread (any thread; nothing while no task lives).
void wake_url_task();

}  // namespace vexil_ui::run

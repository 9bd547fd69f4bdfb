// The launch's update check: after `delay` (15 s), a check on the worker pool; an offer opens the
// updater window on it, no offer and every failure pass without a word.
#pragma once

#include <chrono>

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::run {

void update_check_task(state::AppState& app,
                       std::chrono::milliseconds delay = std::chrono::seconds(15));

}  // namespace vexil_ui::run

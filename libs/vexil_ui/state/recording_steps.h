// The steps the recording operations share: the window steps run when set, the running segment
// folded into the active time, and work handed to the worker pool whose answer comes back to the
// main thread only while the state lives.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "vexil_ui/shell/defer.h"
#include "vexil_ui/state/recording.h"
#include "vexil_ui/state/state.h"

namespace vexil_ui::state::recording_steps {

void run_step(const std::function<void(AppState&)>& step, AppState& app);
void sync_capture_exclusion(AppState& app);
void log(const std::string& line);
const char* flag(bool b);
uint64_t whole_ms(Clock::duration d);

// Adds the running segment to the active time and ends it.
void fold_segment(AppState& app, Clock::time_point now);

// Closes the windows that accompany a take: the area guide, the camera bubble, the notes.
void close_take_windows(AppState& app);

// Runs `then` on the main thread with the state, unless the state is gone by then.
template <class Work, class Then>
void off_main(AppState& app, Work work, Then then) {
  QPointer<AppState> self(&app);
  shell::in_background(
      [self, work = std::move(work), then = std::move(then)]() mutable -> std::function<void()> {
        auto result = std::make_shared<decltype(work())>(work());
        return [self, result, then]() mutable {
          if (self) then(*self, std::move(*result));
        };
      });
}

}  // namespace vexil_ui::state::recording_steps

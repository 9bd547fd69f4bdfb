#include "vexil_ui/state/recording_steps.h"

#include <limits>

#include "vexil_ui/shell/dlog.h"

namespace vexil_ui::state::recording_steps {

void run_step(const std::function<void(AppState&)>& step, AppState& app) {
  if (step) step(app);
}

void sync_capture_exclusion(AppState& app) {
  if (const auto& step = recording_windows().sync_capture_exclusion) step(app);
}

void log(const std::string& line) { shell::dlog::log_line(line); }

const char* flag(bool b) { return b ? "true" : "false"; }

uint64_t whole_ms(Clock::duration d) {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

void fold_segment(AppState& app, Clock::time_point now) {
  if (!app.resumed_at) return;
  if (now > *app.resumed_at) {
    const uint64_t ms = whole_ms(now - *app.resumed_at);
    const uint64_t room = std::numeric_limits<uint64_t>::max() - app.active_ms;
    app.active_ms += ms < room ? ms : room;
  }
  app.resumed_at.reset();
}

void close_take_windows(AppState& app) {
  run_step(recording_windows().close_area_guide, app);
  run_step(recording_windows().close_camera_pip, app);
  run_step(recording_windows().close_speaker_notes, app);
}

}  // namespace vexil_ui::state::recording_steps

// Opening and closing the frame of a timed shot: one at a time, its handle in
// `AppState::shot_area_frame`. Closing touches that window only, never a recording's guide.
// A recording's guide is kept in `AppState::area_guide_window` and follows the state.
#pragma once

#include "vexil_ui/windows/recordings/area_frame/layout.h"

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::recordings::area_frame {

// Closes a frame left open, then shows one around `area` (global points) without activating it.
void open_shot_area_frame(state::AppState& app, const FrameRect& area);
// Closes the frame the handle holds (a window already gone is skipped) and clears the handle.
void close_shot_area_frame(state::AppState& app);

// Opens the recording's guide when it is wanted and none shows the current target (a guide whose
// window has gone counts as none), replaces a guide made for another target, or closes it.
// Answers whether a new guide window opened. Displays are read from the capture backend's list,
// `last_display` naming one by its number (the first display when none has it); `last_area` is
// taken as stored.
bool sync_guide(state::AppState& app);
// Closes the guide the handle holds and clears the handle; logs "close_area_guide: ok=…" when a
// handle was held.
void close_guide(state::AppState& app);

}  // namespace vexil_ui::windows::recordings::area_frame

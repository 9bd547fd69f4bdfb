// Opening and closing the frame of a timed shot: one at a time, its handle in
// `AppState::shot_area_frame`. Closing touches that window only, never a recording's guide.
#pragma once

#include "vexil_ui/windows/area_frame/layout.h"

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::area_frame {

// Closes a frame left open, then shows one around `area` (global points) without activating it.
void open_shot_area_frame(state::AppState& app, const FrameRect& area);
// Closes the frame the handle holds (a window already gone is skipped) and clears the handle.
void close_shot_area_frame(state::AppState& app);

}  // namespace vexil_ui::windows::area_frame

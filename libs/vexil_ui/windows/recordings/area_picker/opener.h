// Opening and closing the recording source pickers' area picker. Main thread only.
#pragma once

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::recordings::area_picker {

// Replaces an open picker with a new one over the primary screen, after making "area" the
// recording source (saved); then the pickers' watch runs.
void open(state::AppState& app);
// Closes the recording area, window and display pickers and forgets them; answers whether one
// was open.
bool close_recording_pickers(state::AppState& app);

}  // namespace vexil_ui::windows::recordings::area_picker

// Opening and closing the capture bar. Main thread only.
#pragma once

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::recordings::capture_bar {

class CaptureBarView;

// Fronts the open bar (brought up to date) or makes one, centred 28 above the bottom of the
// primary screen; then the capture exclusion is synced. Answers the bar (null when the state
// says the bars are hidden).
CaptureBarView* open(state::AppState& app);
// Closes the bar and its menu at once and forgets both.
void close(state::AppState& app);

}  // namespace vexil_ui::windows::recordings::capture_bar

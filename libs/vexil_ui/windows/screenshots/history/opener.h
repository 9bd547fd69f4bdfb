// Opening the screenshot history window (one at a time: a second request reloads and fronts it)
// and refreshing an open one after a shot was saved. Main thread only.
#pragma once

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::screenshots::history {

class ShotHistoryView;

// Fronts and reloads the open window, or opens a new one, 680 × 560, centred on the primary
// screen. Answers the window (null when it could not be made: logged).
ShotHistoryView* open_shot_history(state::AppState& app);
// Reloads the open window; opens nothing.
void reload_shot_history(state::AppState& app);

}  // namespace vexil_ui::windows::screenshots::history

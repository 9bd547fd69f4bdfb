// Opening Privacy Settings: one window, its handle in `AppState::permissions_window`. Main thread
// only.
#pragma once

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::app::permissions {

// Opens the window (onboarding when `at_launch`), or fronts the open one.
void open(state::AppState& app, bool at_launch);

}  // namespace vexil_ui::windows::app::permissions

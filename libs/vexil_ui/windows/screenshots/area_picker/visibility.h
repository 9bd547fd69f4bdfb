// Hiding and showing the area pickers' panels: around a dialog that must sit above them, and
// while one picker is a movable window (the others leave the screen until it returns).
#pragma once

class QWidget;

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::screenshots::area_picker {

// The monitors pass every event through and the keys they had seen are dropped.
void pause_picker_monitors();
// Around a question of ours: the monitors pause unless they already were (true when they were
// running), and run again after it.
bool rest_picker_monitors();
void wake_picker_monitors();
// The panels leave the screen and let the pointer through, and the capture bar under them and the
// floating shot overlays leave with them; the picker monitors pause.
void hide_picker_windows(state::AppState& app);
// The panels come back above everything with the keyboard (the capture bar under them), except
// those hidden for a movable window; the picker monitors resume.
void show_picker_windows(state::AppState& app);

// Every area picker other than `movable` is hidden until `show_area_pickers`.
void hide_other_area_pickers(state::AppState& app, const QWidget* movable);
// Clears the mark of every area picker and shows them all again.
void show_area_pickers(state::AppState& app);

}  // namespace vexil_ui::windows::screenshots::area_picker

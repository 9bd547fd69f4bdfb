// The pickers around an area recording in playback: the mini window that stands in for them,
// bringing them back from it, and what losing or regaining the program's active state does to
// them (a hold while away; the mini window gives way on return).
#pragma once

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::screenshots::area_picker {
class ShotAreaPickerView;
}

namespace vexil_ui::windows::screenshots::area_picker::playback {

// Ends the pickers and the clip they hold (the pill's close, a window manager's close of the
// window around the playback): every panel, its recording and the pill go.
void end_region_pickers(state::AppState& app);

// Only in playback: playback stops, the dialog and menus close, every picker panel leaves the
// screen (monitors paused) and one mini window opens on the display under the pointer.
void open_region_mini(ShotAreaPickerView& view);
// Closes every mini window.
void close_region_minis();
// The panels come back (monitors resumed) and no recording stands behind a mini window any more.
void restore_from_region_mini(state::AppState& app);
// The program became active (`active`) or resigned while a recording plays back.
void apply_region_activation(state::AppState& app, bool active);
// Whether some picker holds a recording in playback changed: the activation observers follow it,
// a pending change is dropped, the Dock-icon flag is worked out again, and the program is made
// active when playback begins.
void report_region_playback(state::AppState& app, bool playing);
// Around a save panel: the focus it takes and gives back is no activation change of ours.
void suspend_activation_for_save_panel(state::AppState& app);
void resume_activation_after_save_panel(state::AppState& app);

}  // namespace vexil_ui::windows::screenshots::area_picker::playback

// The openers of the windows that other parts of the program open by name. Each opens its
// window or brings the open one to the front; the caller never learns which. Main thread only.
// They are defined above the windows, in roads/openers.cpp, so that any window may open any
// other without knowing it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "vexil_app/settings/enums.h"

namespace vexil_updater {
struct UpdateOffer;
}

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::flow {

void open_settings(state::AppState& app);
// The settings window on the page a tab name names; the window as it is for an absent or
// unknown name.
void open_settings_on_tab(state::AppState& app, const std::optional<std::string>& tab);
// The latest recording bundle selected in the file manager; nothing when it is unset or gone.
void reveal_last_bundle(state::AppState& app);
void open_about(state::AppState& app);
// `offer` is the update found by the check, or null (the menu's "check for updates").
void open_updater(state::AppState& app, std::shared_ptr<const vexil_updater::UpdateOffer> offer);
// `at_launch`: the launch opens the window (the view keeps the flag).
void open_permissions(state::AppState& app, bool at_launch);
// The record bar during a recording, else the capture control bar; shows a dismissed bar again.
void open_record_bar(state::AppState& app);
// Hands the screen to the record bar: the capture bar closes and the record bar opens (nothing
// while the bars are hidden).
void switch_to_record_bar(state::AppState& app);
void spawn_record_bar(state::AppState& app);
void open_speaker_notes(state::AppState& app);
// The picker of the area to record.
void open_area_picker(state::AppState& app);
// The picker of what `source` records: a display, a window or an area (an iOS device's source
// chooses among the displays).
void open_source_picker(state::AppState& app, vexil_app::settings::RecordSource source);
// The frame around the recording area: shown or moved to it, or closed.
void sync_area_guide(state::AppState& app);
void close_area_guide(state::AppState& app);
// The camera picture-in-picture window.
void open_camera_pip(state::AppState& app);
void close_camera_pip(state::AppState& app);
// When a recording is being saved. Recordings have no editor window to reveal: this logs so and,
// 16 ms later (unless the state is gone by then), closes the camera picture-in-picture and the
// record bar.
void reveal_editor_loading(state::AppState& app);

// Fills the recording's window steps (`state::recording_windows`) with these openers and the
// capture flow's; the first use of the capture flow does it too.
void wire_recording_windows();

}  // namespace vexil_ui::flow

// Appending a capture to an open editor: the editor hides, the area picker opens in its append
// mode, the area is captured at full size without saving a file, and the capture is stacked
// below the editor's shot. An editor that went away meanwhile gives way to a new editor; a failed
// or cancelled capture brings the editors back unchanged. Main thread, except the capture.
#pragma once

#include <cstdint>

#include "vexil_app/settings/settings.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/roads/shot_capture.h"

namespace vexil_ui::roads {

// The Add-capture command of editor `seq`.
void start_annotate_append(state::AppState& app, uint64_t seq);
// Hides the editors numbered `seq`; when none answers yet, tries again after the current event,
// `retries` times.
void hide_annotate_window(state::AppState& app, uint64_t seq, uint8_t retries);
// The area picker handed over an area in append mode.
void run_append_capture_from(state::AppState& app, const vexil_capture::CaptureTarget& target,
                             flow::PickerStill still);
// Stacks `shot` below the shot of editor `seq`, bringing it to the front; false when no such
// editor answered.
bool append_capture_to_annotate(state::AppState& app, uint64_t seq, const FinishedShot& shot);
// Abandons a pending append: the target is forgotten and the editors come back.
void cancel_annotate_append(state::AppState& app);
// Gives the editor back when an append is pending, no picker is left to hand an area over and no
// capture for it is running (a picker closed without a selection).
void give_back_abandoned_append(state::AppState& app);
// The settings an appended capture runs with: never scaled down, never saved to a file.
vexil_app::settings::Settings append_settings(const vexil_app::settings::Settings& settings);

}  // namespace vexil_ui::roads

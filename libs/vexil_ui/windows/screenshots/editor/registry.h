// The registry of open editors: `annotate_windows` of the state in opening order, kept in step
// with the windows that exist, and the editors brought to the front, closed by number or
// forgotten once closed. Every change that can leave no editor settles the Dock-icon rule.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::screenshots::editor {

class ShotAnnotateView;

// The registered editors in order, then open editor windows not registered yet.
std::vector<ShotAnnotateView*> editor_windows(state::AppState& app);
// Replaces the list by `editor_windows`.
void adopt_annotate_windows(state::AppState& app);
// Replaces the list by its live handles in order, then the open editors not among them.
void sync_annotate_windows(state::AppState& app);
// Shows every editor and brings it to the front.
void front_annotate_window(state::AppState& app);
// Closes the editor opened as `seq`. Handles of windows that do not answer are kept through the
// retries (one deferred attempt each) and dropped by the last attempt, which then settles the
// Dock icon.
void close_annotate_window(state::AppState& app, uint64_t seq, uint8_t retries = 2);
// Forgets the editor opened as `seq` (its window was closed another way) and dead handles.
void unregister_shot_annotate(state::AppState& app, uint64_t seq);

}  // namespace vexil_ui::windows::screenshots::editor

// The picker's tasks that outlive it: the copy of the annotated selection, its save through a
// file chooser, and the timed shot of a fixed-size box. Each needs only the application state.
// Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "vexil_ui/windows/screenshots/area_picker/actions.h"

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::screenshots::area_picker {

// Asks where to save: the folder and the suggested file name in, the chosen path out (none:
// cancelled). The answer may come later, from the event loop.
using SaveChooser = std::function<void(const std::filesystem::path& folder, const std::string& name,
                                       std::function<void(std::optional<std::filesystem::path>)>)>;
// The chooser the save uses: a save dialog over the other windows unless tests replace it.
SaveChooser& save_chooser();
SaveChooser file_dialog_chooser();

// The layers burnt in on the worker pool, the PNG on the clipboard with "Copied to clipboard";
// a failure logs "shot copy: err=..." and says "Screenshot failed".
void copy_annotated_shot(state::AppState& app, AnnotatedShot shot);

// The suggested name ("screenshot.png" when the folder gives none) in the screenshot folder
// (created when missing); 120 ms later the chooser, then the layers burnt in and the file written
// on the worker pool, its history entry marked baked and "Saved". Cancelling saves nothing and
// says nothing; a failure logs "shot persist: err=..." and says "Screenshot failed".
void save_annotated_shot_task(state::AppState& app, AnnotatedShot shot);

// 32 ms later the pickers close and the timed shot of the box starts.
void timed_area_shot_task(state::AppState& app, TimedArea timed);

}  // namespace vexil_ui::windows::screenshots::area_picker

// Opening the recording display pickers: one per screen that shows a listed display, their
// handles in `AppState::display_pickers`. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "vexil_capture/sources.h"

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::recordings::display_picker {

// The capture backend's display list; none when it cannot be read.
using DisplayLister =
    std::function<std::optional<std::vector<vexil_capture::sources::DisplaySource>>()>;

// Closes the other source pickers and the area guide, makes "display" the recording source
// (saved), opens the pickers and starts the pickers' watch. No screen: "open display picker failed:
// no display available" on standard error and nothing opens.
void open(state::AppState& app, const DisplayLister& list = {});

}  // namespace vexil_ui::windows::recordings::display_picker

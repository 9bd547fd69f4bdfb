// The application-wide handlers of the actions: each carries its action out wherever it was
// dispatched from (a key binding, a menu item, the UI-snapshot mode). Main thread only.
#pragma once

#include <chrono>

#include "vexil_ui/actions/actions.h"

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::actions {

// Carries `action` out; actions without a handler do nothing.
void perform(state::AppState& app, const Action& action);

// Ends the recording and saves it: the running stretch is added to the active time first. While
// starting only the flag is set (when `flag_while_starting`). In every phase the area frame, the
// camera window and the speaker notes close.
void stop_recording(state::AppState& app, bool flag_while_starting = true,
                    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

}  // namespace vexil_ui::actions

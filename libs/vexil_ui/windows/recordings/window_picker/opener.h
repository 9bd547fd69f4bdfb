// Opening the recording window pickers: one per screen, their handles in
// `AppState::window_pickers`. Main thread only.
#pragma once

#include <functional>

#include "vexil_ui/windows/shared/pickers/window_pointing.h"

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::recordings::window_picker {

// Closes the area guide and the other source pickers, makes "window" the recording source
// (saved), opens a picker per screen and starts the pickers' watch. No screen: "open window picker
// failed: no display available" on standard error and nothing opens.
void open(state::AppState& app, const std::function<pickers::WindowPickerServices()>& services =
                                    pickers::default_window_picker_services);

}  // namespace vexil_ui::windows::recordings::window_picker

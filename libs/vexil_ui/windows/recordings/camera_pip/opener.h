// Opening the camera bubble: one at a time, its handle in `AppState::camera_pip_window`. Main
// thread only.
#pragma once

#include "vexil_ui/windows/recordings/camera_pip/camera_pip_view.h"

namespace vexil_ui::windows::recordings::camera_pip {

// Opens the bubble at its corner when none is open (a handle whose window is gone counts as none)
// and a take is running; an open bubble is left where it is. `source` defaults to the running
// session's preview slot. Answers whether a bubble opened.
bool open(state::AppState& app, FrameSource source = nullptr);

}  // namespace vexil_ui::windows::recordings::camera_pip

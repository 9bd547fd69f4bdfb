// Other applications' windows on an X server (see vexil_capture/app_windows.h): the window
// manager's list of top-level client windows, iconified with ICCCM WM_CHANGE_STATE to
// IconicState and mapped back.
#pragma once

#include <memory>
#include <string>

#include "vexil_capture/app_windows.h"

namespace vexil_capture::x11 {

// The windows of the X server `display_name` (empty: $DISPLAY), connecting for each call; without
// a server every call answers as if no window manager ran.
std::unique_ptr<AppWindows> x11_app_windows(std::string display_name = {});

}  // namespace vexil_capture::x11

// The pointer button of a recorded click event: the capture component's button, whose stored
// names ("left", "right", "middle") are declared beside it.
#pragma once

#include "vexil_capture/input.h"

namespace vexil_app::project {

using MouseButton = vexil_capture::MouseButton;

}  // namespace vexil_app::project

// The pointer as the X server has it: its place on the root window and the buttons held, which
// also sees a release that happened outside every window of ours.
#pragma once

#include <optional>

namespace vexil_ui::x11 {

struct PointerState {
  double x = 0;  // on the root window, in global points
  double y = 0;
  bool left = false;
  bool right = false;
  bool middle = false;
};

// Asked on a connection of the wrapper's own, opened at the first call and shared by every caller
// (any thread); none without an X display.
std::optional<PointerState> pointer_state();

// Whether the left button is down, asked on the application's connection; none under another
// platform.
std::optional<bool> left_button_held();

}  // namespace vexil_ui::x11

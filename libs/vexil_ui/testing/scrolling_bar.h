// The scrolling-capture bar as a test finds it on the X server: below the captured area, its
// primary button (Start Capture, Done) drawn in the accent colour.
#pragma once

#include <optional>
#include <utility>

namespace vexil_capture::x11 {
class Connection;
}

namespace vexil_ui::testing {

// The centre of the bar's primary button under the area at (x, y) of `width` × `height` on the
// screen: where the accent colour lies there. None while the bar is not drawn.
std::optional<std::pair<int, int>> scrolling_bar_button(const vexil_capture::x11::Connection& c,
                                                        int x, int y, int width, int height);

}  // namespace vexil_ui::testing

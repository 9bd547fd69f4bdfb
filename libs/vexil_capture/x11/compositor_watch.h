// The drawing of a compositing manager over the screen, watched from the moment our windows are
// taken off it. Under such a manager neither the server nor the windows below repaint what our
// windows uncovered: the manager does, shadows included, when it gets to their unmap, which under
// load may be long after. A watch started only once a grab begins may miss a quick manager's
// drawing or wait for it in vain; this one is in place before the windows leave.
#pragma once

#include <chrono>
#include <optional>
#include <span>

#include "vexil_capture/x11/repaint_wait.h"

namespace vexil_capture::x11 {

// Whether a compositing manager draws the screen of the default display. When one does, starts
// watching its drawing afresh (what it drew before is forgotten); returns once the server has
// the watch in place, so windows taken off after the call are watched leaving.
bool watch_compositor_drawing();

// Ends the watch (our windows are back): nothing is read nor kept until the next start.
void stop_compositor_watch();
bool compositor_watch_running();

// The last time, since the watch started, the manager drew over one of `rects` (root
// coordinates); none when it has not, or no watch runs.
std::optional<std::chrono::steady_clock::time_point> compositor_drew_over(
    std::span<const ScreenRect> rects);

}  // namespace vexil_capture::x11

// A still of the screen in tests of windows, taken as the program's grab takes it: on a thread of
// its own, after the grab's wait for our hidden windows to leave the screen, while the event loop
// of the test goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class QRect;

namespace vexil_ui::testing {

// The root window's pixels of `area` (0xRRGGBB each), read on a connection of its own. Empty when
// the server does not answer.
std::vector<uint32_t> root_pixels(const QRect& area);

// The root window's pixels of `area` (0xRRGGBB each), read on a connection of the grab's own as
// the program's still reads them (`vexil_capture::x11::grab_root_for_still`: once its wait
// ended, with our windows left on the screen painted out). The event loop runs meanwhile, and
// `while_waiting` (when given) runs in it on this thread, only while the grab has not ended yet.
// Empty when the server does not answer.
std::vector<uint32_t> grab_still(const QRect& area,
                                 const std::function<void()>& while_waiting = {});

}  // namespace vexil_ui::testing

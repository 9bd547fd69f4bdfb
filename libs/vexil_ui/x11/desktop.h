// What the X server says about the display and the windows of every program: whether a display
// answers, whether the application's connection still works, the stacking order of the window
// manager's client windows and the process that owns a window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexil_ui::x11 {

// The display the program's own connections go to: $DISPLAY as the program found it at its
// start (empty: none). Any thread; the environment is not read again.
std::string display_name();

// Whether a connection to the display opens (it is closed again at once).
bool display_answers();

// Whether the application's X connection is open and not broken (a lost connection cannot
// capture anything).
bool app_connection_alive();

// The X ids of the client windows, front to back (_NET_CLIENT_LIST_STACKING under an EWMH window
// manager, else the root's children), read on a connection of its own; empty without a display.
std::vector<uint64_t> client_windows_front_to_back();

// The _NET_WM_PID of `window`, read on a connection of its own; none when unset, malformed or
// without a display.
std::optional<uint32_t> window_pid(uint64_t window);

// The name the window manager gives itself (_NET_WM_NAME of its _NET_SUPPORTING_WM_CHECK
// window), asked on the application's connection; empty without one.
std::string window_manager_name();

// Whether the window manager lays out its normal windows in tiles (i3 and its kind): such a
// manager gives a window's room to the others when it is unmapped.
bool window_manager_tiles();

// Whether the window manager floats `window` (a client window of ours) over its tiles rather
// than laying it out in one, as the manager tells it (i3 marks the windows it floats); none when
// the manager does not tell. Main thread.
std::optional<bool> manager_floats(uint64_t window);

// A rectangle of root pixels.
struct RootRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// `screen` (root pixels) less the rows and columns that docks and panels reserve along its edges
// (_NET_WM_STRUT_PARTIAL, else _NET_WM_STRUT, of the windows up to two levels under the root):
// the room managers that announce no _NET_WORKAREA (i3) leave beside their bars. Main thread.
RootRect room_beside_docks(RootRect screen);

}  // namespace vexil_ui::x11

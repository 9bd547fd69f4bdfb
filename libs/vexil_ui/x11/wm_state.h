// The window manager's state of one of our windows kept across an unmap behind Qt's back, and the
// withdrawal itself (win.cpp), for the batch of a still (still_hide.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

class QWidget;
struct xcb_connection_t;

namespace vexil_ui::x11 {

// Keeps `atoms` (its _NET_WM_STATE, with the task-bar skips of a window kept out of the task bar)
// and `desktop` (its _NET_WM_DESKTOP) for `map_windows` to write back.
void keep_wm_state_as(QWidget* window, std::vector<uint32_t> atoms,
                      std::optional<uint32_t> desktop);
// The window is off the screen for a still though mapped, its top-level window `top` drawn off
// the screen: `map_windows` draws it on the screen again instead of mapping it.
void keep_drawn_off_screen(QWidget* window, uint64_t top);
// Queues the unmap of `id` and the synthetic UnmapNotify a reparenting manager waits for.
void withdraw_window(xcb_connection_t* c, uint32_t id);

}  // namespace vexil_ui::x11

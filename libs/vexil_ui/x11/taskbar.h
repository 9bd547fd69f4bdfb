// The program's own side of keep_out_of_taskbar (win.h): what the map behind Qt's back asks.
#pragma once

#include <cstdint>
#include <vector>

class QWidget;
struct xcb_connection_t;

namespace vexil_ui::x11 {

// The window was given to keep_out_of_taskbar: it skips the task bar and the pager at every map.
bool kept_out_of_taskbar(const QWidget* window);
// Puts _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER in `atoms` where they are missing.
void add_taskbar_skips(xcb_connection_t* c, std::vector<uint32_t>& atoms);

}  // namespace vexil_ui::x11

// The X11 window list: the top-level client windows in stacking order with their titles, owners,
// WM_CLASS and geometry. With an EWMH window manager it follows _NET_CLIENT_LIST_STACKING, with the
// override-redirect windows on screen (menus, tooltips, notifications, which no manager takes in)
// where the server stacks them; without one the children of the root window (xcb_query_tree) in
// their stacking order. Callers tell such pop-ups apart by their layer (kLayerPopUp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vexil_capture/x11/connection.h"

namespace vexil_capture::x11 {

// Window layers in the sense of the window lists: 0 for normal windows, higher above them.
inline constexpr int32_t kLayerNormal = 0;
inline constexpr int32_t kLayerFloating = 3;  // utility and toolbar windows, _NET_WM_STATE_ABOVE
inline constexpr int32_t kLayerDock = 20;     // panels and docks
inline constexpr int32_t kLayerPopUp = 101;   // menus, tooltips, notifications, override-redirect

struct ClientWindow {
  xcb_window_t id = 0;     // the client window: what lists show and targets name
  xcb_window_t frame = 0;  // its top-level ancestor (a child of the root); id without a WM frame
  std::string title;       // _NET_WM_NAME, else WM_NAME
  std::string role = {};   // WM_WINDOW_ROLE: the name a program knows its window by, untranslated
  WmClass wm_class;
  int32_t pid = 0;  // _NET_WM_PID, 0 when unset
  int32_t x = 0;    // the client area in root coordinates
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t layer = kLayerNormal;
  bool viewable = false;  // mapped with all its ancestors, and not hidden (minimised)
  bool desktop = false;   // _NET_WM_WINDOW_TYPE_DESKTOP
};

// The client windows, front to back (frontmost first). Unmapped windows are included with
// viewable = false; InputOnly windows are left out. Empty when the list cannot be read.
std::vector<ClientWindow> list_client_windows(const Connection& conn);

// The window manager's check window when an EWMH window manager runs, else none.
std::optional<xcb_window_t> ewmh_window_manager(const Connection& conn);

// The top-level ancestor of `window` (the child of the root that contains it); none when the
// window does not exist. The root itself gives none.
std::optional<xcb_window_t> top_level_of(const Connection& conn, xcb_window_t window);
// The top-level ancestors of several windows at once (XCB_WINDOW_NONE for one that does not
// exist), asked in a few pipelined rounds: the round trips of the deepest, whatever their number.
std::vector<xcb_window_t> top_levels_of(const Connection& conn,
                                        const std::vector<xcb_window_t>& windows);
// The same on a connection of the caller's own (the interface's).
std::vector<xcb_window_t> top_levels_of(xcb_connection_t* c,
                                        const std::vector<xcb_window_t>& windows);

// The active window: _NET_ACTIVE_WINDOW under an EWMH window manager, else the input focus
// (resolved to the client window of its top level). None when nothing has the focus.
std::optional<xcb_window_t> active_window(const Connection& conn);

}  // namespace vexil_capture::x11

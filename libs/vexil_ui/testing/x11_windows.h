// Windows on the test's X server as a user would find them: the viewable windows with a title,
// with their place on the screen and the top-level window (a window manager's frame) holding them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace vexil_capture::x11 {
class Connection;
}

namespace vexil_ui::testing {

struct FoundWindow {
  uint32_t window = 0;
  uint32_t top = 0;  // the root's child that holds it: the window itself, or its frame
  int x = 0, y = 0, width = 0, height = 0;
};

// The windows of the root and their children (frames), bottom to top.
std::vector<uint32_t> child_windows(const vexil_capture::x11::Connection& c, uint32_t window);
bool viewable(const vexil_capture::x11::Connection& c, uint32_t window);
// Whether a window's `title` is `wanted`, or names a document before it ("report.png – Annotate").
bool title_matches(const std::string& title, const std::string& wanted);
// The window's WM_WINDOW_ROLE: the name the program's own windows are known by.
std::string window_role_of(const vexil_capture::x11::Connection& c, uint32_t window);
std::string window_role_of(xcb_connection_t* c, uint32_t window);
// The viewable windows titled `title` (as `title_matches` says), or with the role `title`, among
// the root's children and their children.
std::vector<FoundWindow> find_titled(const vexil_capture::x11::Connection& c,
                                     const std::string& title);

}  // namespace vexil_ui::testing

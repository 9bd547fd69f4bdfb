// The desktop as another client sees it, for checks between a user's steps: the program's shown
// windows (found by their process id) in stacking order with what they are, the grabs another
// client would run into, and the input shape a window gives the pointer.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vexil_capture::x11 {
class Connection;
}

namespace vexil_ui::testing {

struct ShownWindow {
  uint32_t client = 0;  // the program's window
  uint32_t top = 0;     // the root's child holding it: itself, or a window manager's frame
  int stack = 0;        // the place of `top` among the root's children, bottom 0
  std::string role;
  std::string title;
  int x = 0, y = 0, width = 0, height = 0;  // the client's place on the root
  bool override_redirect = false;           // placed and stacked by the program, unmanaged
  bool question = false;                    // a dialog (a question, a message)
  bool popup = false;                       // a menu, combo list or tooltip

  bool overlaps(const ShownWindow& other) const;
};

class DesktopProbe {
 public:
  DesktopProbe(const vexil_capture::x11::Connection& c, pid_t program);

  // The shown windows of the program, bottom to top.
  std::vector<ShownWindow> windows() const;
  // The window that holds `window`'s keyboard focus: the shown window of the program it is in,
  // else 0.
  uint32_t focused_client(const std::vector<ShownWindow>& shown) const;
  // Whether a window still exists on the server (mapped or not).
  bool exists(uint32_t window) const;
  bool viewable(uint32_t window) const;
  // Whether another client holds the keyboard (or the pointer): a grab of ours for a moment tells.
  bool keyboard_held_elsewhere() const;
  bool pointer_held_elsewhere() const;
  // The share (0..1) of a grid of points of the window's bounding shape that its input shape
  // leaves out: clicks there go to the window below.
  double input_gaps(uint32_t window) const;
  // The window manager's close, as its title bar's × sends it.
  void ask_to_close(uint32_t window) const;
  int screen_width() const;
  int screen_height() const;

 private:
  const vexil_capture::x11::Connection& c_;
  pid_t program_;
};

}  // namespace vexil_ui::testing

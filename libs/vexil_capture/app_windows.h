// Other applications' windows as the desktop stage tidies them: the window manager's list of
// top-level client windows, iconifying some of them and mapping them back. The header names no
// window system, so the layers above the capture layer use it and tests stand a fake in for it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vexil_capture {

struct AppWindow {
  uint32_t id = 0;        // the client window
  int32_t pid = 0;        // _NET_WM_PID, 0 when unset
  std::string app;        // WM_CLASS class name
  bool normal = false;    // an ordinary application window: not a desktop, dock, panel or pop-up
  bool viewable = false;  // on screen now
  bool iconic = false;    // minimised (WM_STATE IconicState)
};

class AppWindows {
 public:
  virtual ~AppWindows() = default;
  // True when a window manager runs that windows can be iconified through.
  virtual bool has_window_manager() = 0;
  // The client windows the window manager manages, front to back; empty when none can be read.
  virtual std::vector<AppWindow> windows() = 0;
  // Asks the window manager to iconify each window and waits (about a second at most) until it
  // has.
  virtual void iconify(std::span<const uint32_t> ids) = 0;
  // Maps the windows back in the given order (back to front), then gives the focus back to the
  // window that had it, when that is still on screen.
  virtual void restore(std::span<const uint32_t> ids) = 0;
};

// The windows of the session's window system ($DISPLAY on X11), connecting for each call; without
// a server every call answers as if no window manager ran.
std::unique_ptr<AppWindows> platform_app_windows();

}  // namespace vexil_capture

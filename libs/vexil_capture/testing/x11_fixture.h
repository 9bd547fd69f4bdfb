// Fixture windows for tests against a real X server: top-level windows and child windows whose
// colours the server paints itself (background pixels), with the properties window lists read.
// Every window made here is destroyed with the fixture (and let go by a window manager by the time
// the fixture is gone). Under a window manager a top-level window keeps the place asked for (its
// frame goes around it) and is on the screen once map() returns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexil_capture/x11/connection.h"

namespace vexil_capture::testing {

class X11Fixture {
 public:
  // Connects to $DISPLAY; null when no X server answers (the test should skip).
  static std::unique_ptr<X11Fixture> open();
  ~X11Fixture();

  const x11::Connection& conn() const { return *conn_; }

  // A top-level window filled with `rgb` (0xRRGGBB) with its inside at (x, y), mapped unless
  // `map` is false.
  xcb_window_t window(int16_t x, int16_t y, uint16_t w, uint16_t h, uint32_t rgb, bool map = true);
  // A mapped child window of `parent` filled with `rgb`.
  xcb_window_t child(xcb_window_t parent, int16_t x, int16_t y, uint16_t w, uint16_t h,
                     uint32_t rgb);
  // A w × h window at (x, y) split into four quadrants of the colours tl, tr, bl, br.
  xcb_window_t quadrants(int16_t x, int16_t y, uint16_t w, uint16_t h, uint32_t tl, uint32_t tr,
                         uint32_t bl, uint32_t br);

  void set_net_wm_name(xcb_window_t w, const std::string& utf8);
  void set_wm_name(xcb_window_t w, const std::string& latin1);
  void set_pid(xcb_window_t w, uint32_t pid);
  void set_wm_class(xcb_window_t w, const std::string& instance, const std::string& class_name);
  void set_u32_list(xcb_window_t w, const std::string& prop, const char* type,
                    const std::vector<uint32_t>& values);
  void delete_property(xcb_window_t w, const std::string& prop);
  // Keeps a window manager off the window (set before it is mapped): it stays where it was put,
  // unframed, and no manager raises it over other windows.
  void set_override_redirect(xcb_window_t w);
  // Maps a top-level window and waits (up to five seconds) until it is viewable: at once without
  // a window manager, once the manager has framed and shown it with one.
  void map(xcb_window_t w);
  // Makes `w` the active window: through the window manager when one runs (_NET_ACTIVE_WINDOW,
  // waited for until the manager has handled everything before and after it, so a window it maps
  // and focuses late does not take the focus back), else by giving it the input focus.
  void activate(xcb_window_t w);
  // The child of the root holding `w`: `w` itself without a window manager, its frame with one.
  xcb_window_t frame_of(xcb_window_t w) const;
  // Stacks the top-level windows `front_first` in that order, frontmost first, through the window
  // manager (activating each in turn, back to front), and waits until its stacking list shows it.
  // Returns false when it does not within five seconds. Needs a window manager.
  bool stack_through_manager(const std::vector<xcb_window_t>& front_first);
  void unmap(xcb_window_t w);
  void destroy(xcb_window_t w);
  // Destroys every window made here so far; the connection's next windows get new ids.
  void destroy_all();
  // Waits until the server has handled every request sent so far.
  void sync();
  // Under a window manager, waits (up to five seconds) until it has handled every event so far
  // (a request it answers comes back); at once without one.
  void sync_with_manager();
  // Whether a window manager runs (owns the WM_S0 selection).
  bool window_manager_running() const;

 private:
  explicit X11Fixture(std::unique_ptr<x11::Connection> conn) : conn_(std::move(conn)) {}
  // Under a window manager, waits (up to five seconds) until it manages none of `gone`.
  void await_unmanaged(const std::vector<xcb_window_t>& gone);
  std::unique_ptr<x11::Connection> conn_;
  std::vector<xcb_window_t> created_;
};

}  // namespace vexil_capture::testing

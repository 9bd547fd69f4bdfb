// Acting on other applications' windows for the scrolling capture and the pickers: bringing an
// application to the front, finding, raising and focusing the window to scroll (optionally
// clicking into it), injecting scroll-wheel clicks, moving the pointer, shielding an area from the
// user's clicks, and letting the program's own overlay windows ignore the pointer while input is
// injected. X11: _NET_ACTIVE_WINDOW (without a window manager raise and input focus), XTest
// buttons 4 to 7, WarpPointer, an input-only window with a shaped input region, and an empty
// XFixes input shape on the overlays.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "vexil_capture/provider.h"

namespace vexil_capture::sources {

// The window a scrolling capture works on; window 0 and an empty rect when only the application
// is known.
struct ScrollTarget {
  uint64_t window = 0;
  int32_t pid = 0;
  Rect rect;
  bool operator==(const ScrollTarget&) const = default;
};

// The process of the last scroll target (never cleared); 0 at start. One per process: the
// scrolling capture's worker sets it and the UI thread reads it to bring that application back.
std::atomic<int32_t>& scroll_target_pid();
// Injections in progress; the own overlays ignore the pointer while it is above 0. One per
// process, as the program's overlay windows are: injecting threads raise and lower it, the UI
// thread reads it.
std::atomic<int32_t>& ignore_mouse_depth();

// Brings the application of `pid` to the front: nothing for pid ≤ 0, the program itself or the
// application already in front.
void activate_pid(int32_t pid);

// Chooses the window at (x, y) (or uses `target`), raises and focuses it and, with `click`,
// moves the pointer there and clicks into it (not into document applications). Sleeps up to
// 236 ms when clicking.
std::optional<ScrollTarget> focus_scroll_target(double x, double y, bool click,
                                                std::optional<ScrollTarget> target);

// Whether synthetic input reaches other applications (X11: the server has XTEST). Without it a
// scrolling capture cannot scroll.
bool input_injection_available();

// Moves the pointer to (x, y) in global points.
void warp_pointer(double x, double y);

// What one wheel step at a point did.
enum class WheelStep : uint8_t {
  Scrolled,    // the clicks went to the window at the point
  OffPage,     // another window lies in front there, or the pointer would not go there
  ButtonHeld,  // the user holds a mouse button (a click or a drag under way): nothing was done
};

// Scrolls at (x, y): `repeat` (at least 1) events of max(|amount|, 1) lines, up (or left) unless
// `negative`. Puts the pointer there, scrolls, but only where the pointer then lies over
// `window` (0: whatever is at the point) and not over another window in front of it, and puts
// the pointer back where the user had it; nothing else moves the pointer in between (X11: under
// a server grab). The program's own overlays, which let the pointer through, do not count.
WheelStep post_scroll_wheel_at(double x, double y, uint64_t window, int32_t amount, uint32_t repeat,
                               bool negative, bool horizontal);

// While one of these lives, the user's clicks and wheel over an area reach no window: an
// input-only window (nothing drawn, so never in a still) lies over it above the others, open at
// one pixel only, where post_scroll_wheel_at scrolls the page under it.
class ClickShield {
 public:
  virtual ~ClickShield() = default;
  // Back above every other window (the window manager may have raised one since).
  virtual void keep_on_top() {}
};
// A shield over `area` (global points) open at (open_x, open_y); one that shields nothing when
// there is no display.
std::unique_ptr<ClickShield> shield_area(const Rect& area, double open_x, double open_y);

// Gives the program's overlay windows (own_windows::ignores_pointer_when_picking)
// an empty input shape, or their normal one back. Any thread.
void set_own_windows_ignore_mouse(bool ignore);

// Raises ignore_mouse_depth for its lifetime; the overlays ignore the pointer until the last
// scope ends.
class IgnoreMouseScope {
 public:
  IgnoreMouseScope();
  ~IgnoreMouseScope();
  IgnoreMouseScope(const IgnoreMouseScope&) = delete;
  IgnoreMouseScope& operator=(const IgnoreMouseScope&) = delete;
};

// The scroll-wheel clicks of one event: X button 4 (up), 5 (down), 6 (left) or 7 (right), one
// click per line. Lines are capped at kMaxWheelLines.
inline constexpr uint32_t kMaxWheelLines = 1000;
struct WheelClicks {
  uint8_t button = 4;
  uint32_t lines = 1;
  bool operator==(const WheelClicks&) const = default;
};
WheelClicks wheel_clicks(int32_t amount, bool negative, bool horizontal);

// The first normal-layer window of another process than `own_pid` that contains (x, y).
std::optional<ScrollTarget> scroll_target_at(const std::vector<OnScreenWindow>& windows, double x,
                                             double y, int32_t own_pid);

}  // namespace vexil_capture::sources

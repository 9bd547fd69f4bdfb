// Waiting, before a grab of the screen, for the program's own windows to have left the area and
// for what lay under them to be drawn again. Without a compositing manager the X server leaves
// the pixels of an unmapped window on the screen (or fills them with a background) until the
// windows below repaint on their Expose events; a grab taken before that shows our window.
//
// The exclusion notes the rectangles it takes off the screen; a grab over one of them waits,
// on the grabbing thread, until the Damage extension reports no drawing there for a short quiet
// time, within a bound, where another window lay under them (over the bare root, the server
// painted its background as it took our windows off: nothing is left to wait for). It also holds
// the ids of the windows it takes off: a grab first waits, within a longer bound, until they and
// the frames their window manager holds them in are off the screen (a manager takes a frame off
// only when it gets to the window's withdrawal, and the frame shows the window's last pixels till
// then). A window whose map still waits for the manager cannot be unmapped before the manager maps
// it, and the manager would map it over the still: the grab unmaps it once the manager has mapped
// it. So the exclusion never waits for the manager on the interface thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace vexil_capture::x11 {

struct ScreenRect {
  int64_t x = 0, y = 0, width = 0, height = 0;
  bool intersects(const ScreenRect& o) const {
    return x < o.x + o.width && o.x < x + width && y < o.y + height && o.y < y + height;
  }
  // The part of this rectangle inside `o` (call only when they intersect).
  ScreenRect intersected(const ScreenRect& o) const {
    const int64_t left = std::max(x, o.x), top = std::max(y, o.y);
    return {left, top, std::min(x + width, o.x + o.width) - left,
            std::min(y + height, o.y + o.height) - top};
  }
};

// Rectangles (root coordinates) of windows just taken off the screen; remembered for `kRecent`.
void note_windows_hidden(std::span<const ScreenRect> rects);

// A window of ours (X id) the exclusion holds off the screen: unmapped by it, or, `map_pending`,
// asked to be mapped and not mapped by the window manager yet. Held until `let_window_back`.
void hold_window_off(uint64_t window, bool map_pending);
// The exclusion maps the window again: no grab touches it from now on. A grab taking a pending
// window off at that moment has finished with the server first, so the map comes after it.
void let_window_back(uint64_t window);

// Takes mapped windows of ours (X ids) off the screen without unmapping them, on the caller's
// connection `c`: the drawing of each one's top-level window (its manager's frame, or itself) is
// redirected off the screen (Composite), at once and with no window manager involved, which an
// unmap and a map again are not (a manager withdraws and takes in each window anew, a frame at a
// time). One round trip for all. Answers, for each, the top-level window now off the screen, or 0
// where that failed (no Composite, or a compositing manager holds the drawing): those are for an
// unmap. The windows taken off are held as `hold_window_off` holds them, until `let_window_back`;
// a grab does not wait for them.
std::vector<uint64_t> redirect_off_screen(xcb_connection_t* c, std::span<const uint64_t> windows);
// Draws the top-level windows `redirect_off_screen` answered on the screen again (queued; one
// gone meanwhile is passed over).
void redirect_back(xcb_connection_t* c, std::span<const uint64_t> tops);
// The top-level windows drawn off the screen by `redirect_off_screen` now: mapped, yet not on
// the screen.
std::set<uint32_t> tops_drawn_off_screen();

struct RepaintLimits {
  std::chrono::milliseconds quiet{30};   // no drawing over the area for this long
  std::chrono::milliseconds total{300};  // the most a grab waits
  std::chrono::milliseconds recent{1500};
  // The most a grab waits for held windows to leave the screen (their manager may be slow to map
  // or to withdraw them).
  std::chrono::milliseconds held{1000};
};

// How a wait ended.
enum class RepaintWait : uint8_t {
  NotNeeded,  // nothing of ours was over the area lately
  Quiet,      // our windows are gone and the area was drawn again
  TimedOut,   // the bound passed first (a window of ours still showed, or drawing went on)
};

// Before grabbing `area` (root coordinates) on `display_name`: waits until the held windows and
// their frames are off the screen, taking off those the manager has mapped since; when a rectangle
// noted lately lies over the area, also for the windows of `excluded` over it to be unmapped and
// for the drawing in the noted parts of the area to stop (drawing elsewhere does not count).
// `painted_out` are top-level windows the grab paints out of its picture (pins left on the
// screen): what they draw where our windows left does not count, and is not waited for.
// Blocks the calling thread (not the interface's).
RepaintWait wait_for_repaint(const std::string& display_name, const ScreenRect& area,
                             std::span<const uint64_t> excluded, RepaintLimits limits = {},
                             const std::set<uint32_t>& painted_out = {});

}  // namespace vexil_capture::x11

// Waiting, before a grab of the screen, for the program's own windows to have left the area and
// for what lay under them to be drawn again. Without a compositing manager the X server leaves
// the pixels of an unmapped window on the screen (or fills them with a background) until the
// windows below repaint on their Expose events; a grab taken before that shows our window.
//
// The exclusion notes the rectangles it takes off the screen; a grab over one of them waits,
// on the grabbing thread, until the Damage extension reports no drawing there for a short quiet
// time, within a bound.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

namespace vexil_capture::x11 {

struct ScreenRect {
  int64_t x = 0, y = 0, width = 0, height = 0;
  bool intersects(const ScreenRect& o) const {
    return x < o.x + o.width && o.x < x + width && y < o.y + height && o.y < y + height;
  }
};

// Rectangles (root coordinates) of windows just taken off the screen; remembered for `kRecent`.
void note_windows_hidden(std::span<const ScreenRect> rects);

struct RepaintLimits {
  std::chrono::milliseconds quiet{30};   // no drawing over the area for this long
  std::chrono::milliseconds total{300};  // the most a grab waits
  std::chrono::milliseconds recent{1500};
};

// How a wait ended.
enum class RepaintWait : uint8_t {
  NotNeeded,  // nothing of ours was over the area lately
  Quiet,      // our windows are gone and the area was drawn again
  TimedOut,   // the bound passed first (a window of ours still showed, or drawing went on)
};

// Before grabbing `area` (root coordinates) on `display_name`: when a rectangle noted lately lies
// over the area, waits for the windows of `excluded` over it to be unmapped and for the drawing
// there to stop. Blocks the calling thread (not the interface's).
RepaintWait wait_for_repaint(const std::string& display_name, const ScreenRect& area,
                             std::span<const uint64_t> excluded, RepaintLimits limits = {});

}  // namespace vexil_capture::x11

// Where the scrolling capture's bar and preview go. X11 stills show every mapped window, so
// neither may lie over the area being captured: the bar moves the run's area below itself when
// it has to overlap, and the preview takes the mirrored place beside the area, or none.
// Pure functions, global points with the origin at the top left.
#pragma once

#include <cstdint>
#include <optional>

#include "vexil_capture/target.h"

namespace vexil_ui::windows::screenshots::scrolling {

using Area = vexil_capture::CaptureTarget::Area;

inline constexpr int kBarWidth = 360;
inline constexpr int kBarHeight = 48;
inline constexpr int kBarGap = 8;

// A screen frame, top-left coordinates.
struct ScreenFrame {
  double x = 0, y = 0, width = 0, height = 0;
};

struct BarPlace {
  int64_t x = 0, y = 0;  // may lie partly off the screen: the bar is never clamped sideways
  int width = kBarWidth, height = kBarHeight;
  // The area the run captures: the selection, or its part below the bar when they overlap.
  Area run_area;
  bool trimmed = false;
};

// Centred on the selection 8 below it; 8 above when that does not leave 8 to the bottom of the
// main display (height `display_height`), but at least 8 from its top. Sums in 64 bits.
BarPlace bar_place(const Area& area, double display_height);

// The preview of the stitched image: window and content box (points).
struct PreviewLayout {
  float x = 0, y = 0, width = 0, height = 0;
  float content_width = 0, content_height = 0;
};

// The largest content height of a preview.
inline float preview_max_content(bool horizontal) { return horizontal ? 120.0f : 240.0f; }

// Beside the area on `screen`: right of it for vertical runs, below the bar for sideways ones;
// when that place is taken the window moves inside the selection (32-bit float arithmetic).
PreviewLayout preview_layout(const Area& area, const ScreenFrame& screen, bool horizontal,
                             float max_content);

// The place the preview really takes: `preview_layout` when it lies outside the area, else the
// mirrored place (left of the area; above it for sideways runs) when that fits on the screen,
// else none.
std::optional<PreviewLayout> preview_place(const Area& area, const ScreenFrame& screen,
                                           bool horizontal);

}  // namespace vexil_ui::windows::screenshots::scrolling

// The frame around the area a timed shot will capture, as pure geometry: the window grows 4
// points past the area on every side so the 2-point border stays outside what is captured; the
// label gives the area's size.
#pragma once

#include <cstdint>
#include <string>

namespace vexil_app::settings {
enum class RecordSource : uint8_t;
}  // namespace vexil_app::settings

namespace vexil_ui::state {
enum class RecordPhase : uint8_t;
}  // namespace vexil_ui::state

namespace vexil_ui::windows::recordings::area_frame {

struct FrameRect {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  friend bool operator==(const FrameRect&, const FrameRect&) = default;
};

inline constexpr int32_t kFrameGrow = 4;
inline constexpr float kBorderWidth = 2;

// The window's rectangle for an area (global points).
FrameRect frame_window_rect(const FrameRect& area);
// "1280×720".
std::string frame_label(uint32_t width, uint32_t height);

}  // namespace vexil_ui::windows::recordings::area_frame

namespace vexil_ui::windows::recordings::area_frame {

// What a recording's guide marks: a whole display (corner brackets, flush with it) or an area
// (a border 4 points outside it, with its size in a band outside the border). Nothing of an
// area's guide lies inside the area, so none of it is recorded.
struct GuideTarget {
  FrameRect rect;
  bool full_display = false;
  friend bool operator==(const GuideTarget&, const GuideTarget&) = default;
};

// The guide shows while no recording area picker is open and the source is an area with a
// stored area, counting down, starting, recording or paused, or a display only while counting
// down or starting: its brackets lie on the recorded display.
bool guide_wanted(bool area_picker_open, state::RecordPhase phase,
                  vexil_app::settings::RecordSource source, bool has_area);

// The height of the band that holds an area guide's size label, outside the border.
inline constexpr int32_t kLabelBand = 22;
// The label's band lies above the area when the area leaves room for it on the screen (its top
// at least kFrameGrow + kLabelBand down), else below it.
bool label_above(const FrameRect& area);

// The window of a guide: the display exactly, or the area grown by 4 on every side and by the
// label's band above or below.
FrameRect guide_window_rect(const GuideTarget& target);

// A display's bounds as a guide marks them: the origin truncated, the size at least 1.
FrameRect display_guide_rect(double x, double y, double width, double height);

// The corner brackets of a display guide: for each corner (top left, top right, bottom left,
// bottom right) a horizontal 36 × 3 and a vertical 3 × 36 bar, 2 inside the edges.
struct Bar {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(const Bar&, const Bar&) = default;
};
struct CornerMark {
  Bar horizontal;
  Bar vertical;
};
CornerMark corner_mark(int32_t window_width, int32_t window_height, bool top, bool left);

}  // namespace vexil_ui::windows::recordings::area_frame

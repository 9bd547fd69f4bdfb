// The frame around the area a timed shot will capture, as pure geometry: the window grows 4
// points past the area on every side so the 2-point border stays outside what is captured; the
// label gives the area's size.
#pragma once

#include <cstdint>
#include <string>

namespace vexil_ui::windows::area_frame {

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

}  // namespace vexil_ui::windows::area_frame

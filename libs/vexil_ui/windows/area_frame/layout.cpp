#include "vexil_ui/windows/area_frame/layout.h"

namespace vexil_ui::windows::area_frame {

FrameRect frame_window_rect(const FrameRect& area) {
  return FrameRect{area.x - kFrameGrow, area.y - kFrameGrow, area.width + 2 * kFrameGrow,
                   area.height + 2 * kFrameGrow};
}

std::string frame_label(uint32_t width, uint32_t height) {
  return std::to_string(width) + "\u00D7" + std::to_string(height);
}

}  // namespace vexil_ui::windows::area_frame

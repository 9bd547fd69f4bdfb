// The choices of window targeting that need no display; x11/window_targeting.cpp acts on them.
#include "vexil_capture/targeting.h"

#include <algorithm>
#include <cstdlib>

namespace vexil_capture::sources {

WheelClicks wheel_clicks(int32_t amount, bool negative, bool horizontal) {
  int64_t magnitude = std::max<int64_t>(std::llabs(int64_t{amount}), 1);
  auto lines = static_cast<uint32_t>(std::min<int64_t>(magnitude, kMaxWheelLines));
  // Up and left are the positive directions of a wheel.
  if (horizontal) return {static_cast<uint8_t>(negative ? 7 : 6), lines};
  return {static_cast<uint8_t>(negative ? 5 : 4), lines};
}

std::optional<ScrollTarget> scroll_target_at(const std::vector<OnScreenWindow>& windows, double x,
                                             double y, int32_t own_pid) {
  for (const auto& w : windows) {
    if (w.layer != 0 || w.owner_pid == own_pid) continue;
    if (x >= w.x && y >= w.y && x < w.x + w.width && y < w.y + w.height)
      return ScrollTarget{w.number, w.owner_pid, Rect{w.x, w.y, double(w.width), double(w.height)}};
  }
  return std::nullopt;
}

}  // namespace vexil_capture::sources

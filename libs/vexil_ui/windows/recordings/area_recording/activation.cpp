#include "vexil_ui/windows/recordings/area_recording/activation.h"

#include <algorithm>

namespace vexil_ui::windows::recordings::area_recording {

ActivationStep plan_activation(bool region_playback, bool active,
                               const std::vector<PickerHoldView>& pickers) {
  if (!region_playback) return ActivationStep::Nothing;
  if (pickers.empty()) return active ? ActivationStep::Nothing : ActivationStep::PauseMonitors;
  const bool some_held =
      std::any_of(pickers.begin(), pickers.end(), [](const PickerHoldView& p) { return p.held; });
  const bool mini_up = std::any_of(pickers.begin(), pickers.end(),
                                   [](const PickerHoldView& p) { return p.mini_open; });
  if (active) {
    if (some_held) return ActivationStep::Release;
    if (mini_up) return ActivationStep::RestoreFromMini;
    return ActivationStep::Nothing;
  }
  // Already held, or the mini window stands in: nothing listens that could be held.
  if (some_held || mini_up) return ActivationStep::Nothing;
  return ActivationStep::Hold;
}

const DisplayRect* mini_display(const std::vector<DisplayRect>& displays, int32_t px, int32_t py,
                                const DisplayRect* primary) {
  for (const DisplayRect& d : displays) {
    const int64_t right = int64_t(d.x) + d.width, bottom = int64_t(d.y) + d.height;
    if (px >= d.x && px <= right && py >= d.y && py <= bottom) return &d;
  }
  return primary;
}

MiniBounds mini_bounds(const DisplayRect* display, int32_t width) {
  MiniBounds b;
  b.width = width;
  if (display == nullptr) return b;
  b.x = int32_t(display->x + (int64_t(display->width) - width) / 2);
  b.y = int32_t(int64_t(display->y) + display->height - b.height - 96);
  return b;
}

}  // namespace vexil_ui::windows::recordings::area_recording

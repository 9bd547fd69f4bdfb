#include "vexil_ui/windows/screenshots/area_picker/playback/window.h"

#include <algorithm>
#include <cmath>

namespace vexil_ui::windows::screenshots::area_picker::playback {

RegionWindowSteps plan_region_window(PickerState& s, bool holds_recording, bool playback) {
  RegionWindowState& w = s.region_window;
  RegionWindowSteps steps;
  const bool active = holds_recording && playback;
  if (active != w.playback_sent) {
    w.playback_sent = active;
    steps.send_playback = active;
  }
  const bool is_window = w.saved_origin.has_value();
  if (active != is_window && !w.switch_pending) {
    w.switch_pending = true;
    steps.reshape = active;
  }
  return steps;
}

RegionWindowFrame region_window_frame(const RectF& selection, double origin_x, double origin_y,
                                      const std::optional<Bounds>& display) {
  const double w = selection.width, h = selection.height;
  const double full_width = std::max(w, kRegionMinContentWidth) + kRegionSideRoom;
  const double content_height = h + kRegionTopRoom + kRegionBelowRoom;
  const double full_height = std::max(content_height, kRegionMinHeight);
  const double left = std::round(origin_x + selection.x);
  const double top = std::round(origin_y + selection.y);
  // Whole points (halves up, either side of zero): the window lands on the pixel grid and the
  // selection with it.
  auto whole = [](double v) { return std::floor(v + 0.5); };
  Bounds frame{whole(left - (full_width - w) * 0.5),
               whole(top - (kRegionTopRoom + (full_height - content_height) * 0.5)), full_width,
               full_height};
  if (display) {
    frame.width = std::min(full_width, display->width);
    frame.height = std::min(full_height, display->height);
    frame.x = std::clamp(frame.x, display->x, display->x + display->width - frame.width);
    frame.y = std::clamp(frame.y, display->y, display->y + display->height - frame.height);
  }
  return {frame, RectF{float(left - frame.x), float(top - frame.y), float(w), float(h)}};
}

std::optional<Bounds> enter_region_window(PickerState& s, double origin_x, double origin_y,
                                          const std::optional<Bounds>& display) {
  const auto sel = selection_rect(s);
  if (s.region_window.saved_origin || !sel) return std::nullopt;
  const RegionWindowFrame placed = region_window_frame(*sel, origin_x, origin_y, display);
  s.region_window.saved_origin = std::pair(origin_x, origin_y);
  s.origin_x = placed.frame.x;
  s.origin_y = placed.frame.y;
  s.anchor = PointF{placed.selection.x, placed.selection.y};
  s.cursor = PointF{placed.selection.x + placed.selection.width,
                    placed.selection.y + placed.selection.height};
  // No drag carries over into the window; it shows the playback.
  s.dragging = false;
  s.moving = false;
  s.move_origin.reset();
  s.region_phase = recordings::area_recording::RegionPhase::Playback;
  return placed.frame;
}

bool leave_region_window(PickerState& s, std::optional<std::pair<double, double>> window_at) {
  const auto saved = std::exchange(s.region_window.saved_origin, std::nullopt);
  if (!saved) return false;
  const auto [ox, oy] = window_at.value_or(std::pair(s.origin_x, s.origin_y));
  if (const auto sel = selection_rect(s)) {
    const float x = float(std::round(ox + sel->x) - saved->first);
    const float y = float(std::round(oy + sel->y) - saved->second);
    s.anchor = PointF{x, y};
    s.cursor = PointF{x + sel->width, y + sel->height};
  }
  s.origin_x = saved->first;
  s.origin_y = saved->second;
  return true;
}

}  // namespace vexil_ui::windows::screenshots::area_picker::playback

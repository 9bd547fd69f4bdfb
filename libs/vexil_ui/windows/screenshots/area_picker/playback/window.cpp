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
  const double left = std::round(origin_x + selection.x);
  const double top = std::round(origin_y + selection.y);
  // Whole points (halves up, either side of zero): the window lands on the pixel grid and the
  // selection with it.
  auto whole = [](double v) { return std::floor(v + 0.5); };
  // A picture too large for the display with its bars around it is shown smaller, about the
  // area's centre, so that the play bar still fits below it.
  double scale = 1;
  if (display && w > 0 && h > 0)
    scale = std::clamp(std::min((display->height - kRegionTopRoom - kRegionBelowRoom) / h,
                                (display->width - kRegionSideRoom) / w),
                       0.05, 1.0);
  const double pw = scale < 1 ? std::max(1.0, whole(w * scale)) : w;
  const double ph = scale < 1 ? std::max(1.0, whole(h * scale)) : h;
  const double pleft = whole(left + (w - pw) * 0.5), ptop = whole(top + (h - ph) * 0.5);
  const double full_width = std::max(pw, kRegionMinContentWidth) + kRegionSideRoom;
  const double content_height = ph + kRegionTopRoom + kRegionBelowRoom;
  const double full_height = std::max(content_height, kRegionMinHeight);
  Bounds frame{whole(pleft - (full_width - pw) * 0.5),
               whole(ptop - (kRegionTopRoom + (full_height - content_height) * 0.5)), full_width,
               full_height};
  double inside_y = ptop - frame.y;
  if (display) {
    frame.width = std::min(full_width, display->width);
    frame.height = std::min(full_height, display->height);
    frame.x = std::clamp(frame.x, display->x, display->x + display->width - frame.width);
    frame.y = std::clamp(frame.y, display->y, display->y + display->height - frame.height);
    // The picture keeps its place on the screen, unless the frame kept on the display would put
    // it into the play bar's room: then it moves up with the frame.
    inside_y = std::max(0.0, std::min(ptop - frame.y, frame.height - kRegionBelowRoom - ph));
  }
  return {frame, RectF{float(pleft - frame.x), float(inside_y), float(pw), float(ph)},
          RectF{float(left - frame.x), float(top - frame.y), float(w), float(h)}};
}

std::optional<Bounds> enter_region_window(PickerState& s, double origin_x, double origin_y,
                                          const std::optional<Bounds>& display) {
  const auto sel = selection_rect(s);
  if (s.region_window.saved_origin || !sel) return std::nullopt;
  const RegionWindowFrame placed = region_window_frame(*sel, origin_x, origin_y, display);
  s.region_window.saved_origin = std::pair(origin_x, origin_y);
  s.region_window.area_in_frame = placed.area;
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
    const RectF area = s.region_window.area_in_frame.value_or(*sel);
    const float x = float(std::round(ox + area.x) - saved->first);
    const float y = float(std::round(oy + area.y) - saved->second);
    s.anchor = PointF{x, y};
    s.cursor = PointF{x + area.width, y + area.height};
  }
  s.region_window.area_in_frame.reset();
  s.origin_x = saved->first;
  s.origin_y = saved->second;
  return true;
}

}  // namespace vexil_ui::windows::screenshots::area_picker::playback

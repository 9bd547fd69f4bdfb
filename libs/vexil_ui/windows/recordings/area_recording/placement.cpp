#include "vexil_ui/windows/recordings/area_recording/placement.h"

#include <algorithm>
#include <cmath>

namespace vexil_ui::windows::recordings::area_recording {
namespace {

constexpr float kMargin = 8;
constexpr float kTrackInset = 8;
constexpr float kTrackLength = kPlayBarWidth - 2 * kTrackInset;
constexpr float kHandleSlop = 8;

}  // namespace

BarPoint place_bar_near_selection(const BarRect& sel, float vw, float vh, float w, float h) {
  const float max_x = std::max(vw - w - kMargin, kMargin);
  const float max_y = std::max(vh - h - kMargin, kMargin);
  float y = sel.y + sel.height + kMargin;
  if (y + h > vh - kMargin) {
    const float above = sel.y - h - kMargin;
    y = above >= kMargin ? above : std::max(sel.y + sel.height - h - kMargin, sel.y + kMargin);
  }
  const float x = sel.x + (sel.width - w) / 2;
  return {std::min(std::max(x, kMargin), max_x), std::min(std::max(y, kMargin), max_y)};
}

std::optional<PlayBarHit> hit_play_bar(const BarRect& sel, float x, float y, float vw, float vh,
                                       float trim_start, float trim_end) {
  const BarPoint bar = place_bar_near_selection(sel, vw, vh, kPlayBarWidth, kPlayBarHeight);
  if (x < bar.x + 2 || x > bar.x + kPlayBarWidth - 2 || y < bar.y - 10 || y > bar.y + 36)
    return std::nullopt;
  PlayBarHit out;
  const float left = bar.x + kTrackInset;
  out.fraction = std::clamp((x - left) / std::max(kTrackLength, 1.0f), 0.0f, 1.0f);
  if (std::fabs(x - (left + kTrackLength * trim_start)) <= kHandleSlop)
    out.zone = kZoneStartHandle;
  else if (std::fabs(x - (left + kTrackLength * trim_end)) <= kHandleSlop)
    out.zone = kZoneEndHandle;
  else
    out.zone = kZoneTimeline;
  return out;
}

bool in_record_toolbar_zone(const BarRect& sel, float x, float y, float vw, float vh) {
  const BarPoint bar = place_bar_near_selection(sel, vw, vh, kToolbarWidth, kToolbarHeight);
  return x >= bar.x && x <= bar.x + kToolbarWidth && y >= bar.y - kPopoverRise &&
         y <= bar.y + kToolbarHeight + kPopoverRise;
}

bool in_play_bar_zone(const BarRect& sel, float x, float y, float vw, float vh) {
  const BarPoint bar = place_bar_near_selection(sel, vw, vh, kPlayBarWidth, kPlayBarHeight);
  return x >= bar.x && x <= bar.x + kPlayBarWidth && y >= bar.y - kPopoverRise &&
         y <= bar.y + kPlayBarHeight + kPopoverRise;
}

}  // namespace vexil_ui::windows::recordings::area_recording

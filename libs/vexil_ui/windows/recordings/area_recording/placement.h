// Where the area-recording bars stand beside the picker's selection, the playback bar's timeline
// band and the hover zones inside which presses belong to the bars. Pure functions of their
// arguments, in points of the picker window.
#pragma once

#include <cstdint>
#include <optional>

namespace vexil_ui::windows::recordings::area_recording {

struct BarRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  bool contains(float px, float py) const {
    return px >= x && px <= x + width && py >= y && py <= y + height;
  }
};

struct BarPoint {
  float x = 0;
  float y = 0;
  friend bool operator==(const BarPoint&, const BarPoint&) = default;
};

inline constexpr float kToolbarWidth = 788;
inline constexpr float kToolbarHeight = 44;
inline constexpr float kPlayBarWidth = 577;
inline constexpr float kPlayBarHeight = 70;
// A popover row above a bar: 40 high and a 6 gap.
inline constexpr float kPopoverRise = 46;

// Below the selection, else above it, else inside along its bottom edge; centred on it and kept
// 8 inside the viewport (a viewport too small puts the bar at 8).
BarPoint place_bar_near_selection(const BarRect& selection, float view_width, float view_height,
                                  float bar_width, float bar_height);

enum class PlayBarZone : uint8_t { kZoneTimeline, kZoneStartHandle, kZoneEndHandle };
using enum PlayBarZone;
struct PlayBarHit {
  PlayBarZone zone = kZoneTimeline;
  float fraction = 0;
};
// The playback bar's timeline band: seeking, or one of the two kept-range handles (the start
// handle wins when both are near); none off the band.
std::optional<PlayBarHit> hit_play_bar(const BarRect& selection, float x, float y, float view_width,
                                       float view_height, float trim_start, float trim_end);

bool in_record_toolbar_zone(const BarRect& selection, float x, float y, float view_width,
                            float view_height);
bool in_play_bar_zone(const BarRect& selection, float x, float y, float view_width,
                      float view_height);

}  // namespace vexil_ui::windows::recordings::area_recording

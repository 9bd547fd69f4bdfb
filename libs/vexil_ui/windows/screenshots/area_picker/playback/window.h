// While an area recording plays back, its picker panel becomes a movable window around the
// recorded area with room for the recording toolbar and the play bar below it; when playback ends
// it covers its display again and the selection follows where the window was moved. This is the
// plan and the geometry without Qt; the view carries them out (shot_area_picker_view_region.cpp).
#pragma once

#include <optional>
#include <utility>

#include "vexil_ui/windows/screenshots/area_picker/state.h"

namespace vexil_ui::windows::screenshots::area_picker::playback {

// A rectangle in global points.
struct Bounds {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// Room around the selection: at least 577 wide plus 16 each side; 40 above it for the toolbar,
// 8 + 70 + 16 below for the play bar, at least 400 high.
inline constexpr double kRegionMinContentWidth = 577;
inline constexpr double kRegionSideRoom = 32;
inline constexpr double kRegionTopRoom = 40;
inline constexpr double kRegionBelowRoom = 8 + 70 + 16;
inline constexpr double kRegionMinHeight = 400;

// What a paint of the panel asks for, each at most once until it has run.
struct RegionWindowSteps {
  std::optional<bool> send_playback;  // tell the program whether a recording plays back
  std::optional<bool> reshape;        // true: into the window; false: back to the panel
};
// `holds_recording`: the picker has an area recording; `playback`: it is in playback. Marks what
// it asks for as sent or pending in `s.region_window`.
RegionWindowSteps plan_region_window(PickerState& s, bool holds_recording, bool playback);

// The window's frame for a selection of `selection` (panel points) on a panel whose top-left is
// (origin_x, origin_y), and the selection relative to that frame. The selection is centred
// across and sits 40 below the top (plus half of what the 400 minimum adds); the frame is shrunk
// to and kept on `display`; without a display it stays where it falls, unshrunk. A frame kept on
// the display moves the selection up or down with it, never under the play bar's room; a
// selection too large for the display with that room is shown smaller, about its centre.
struct RegionWindowFrame {
  Bounds frame;
  RectF selection;  // where the picture is drawn
  RectF area;       // where the recorded area itself lies on the screen, relative to the frame
};
RegionWindowFrame region_window_frame(const RectF& selection, double origin_x, double origin_y,
                                      const std::optional<Bounds>& display);

// Into the window: remembers the panel's top-left, moves the selection into the window's frame
// and resets the pointer state for playback. Answers the frame to give the window; none when the
// selection is not complete or the panel already is a window.
std::optional<Bounds> enter_region_window(PickerState& s, double origin_x, double origin_y,
                                          const std::optional<Bounds>& display);
// Back to the panel: `window_at` is where the window's drawing area is now (none: where it was
// put). The selection gets the recorded area's place and size back, moved as far as the window
// was moved. Answers whether
// the panel was a window.
bool leave_region_window(PickerState& s, std::optional<std::pair<double, double>> window_at);

}  // namespace vexil_ui::windows::screenshots::area_picker::playback

// The area picker of one display without Qt: the frozen still, the selection in view points,
// its geometry (global rectangle, crop, edges, aspect lock) and the pointer handlers, which
// answer what the view has to do next.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexil_ui/state/flow_state.h"
#include "vexil_ui/windows/recordings/area_recording/phase.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/annotation.h"
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/action.h"
#include "vexil_ui/windows/screenshots/area_picker/fixed_size/editor_keys.h"

namespace vexil_ui::windows::screenshots::area_picker {

using state::ShotPickerMode;

struct PointF {
  float x = 0;
  float y = 0;
};

// A rectangle in global points.
struct Area {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  friend bool operator==(const Area&, const Area&) = default;
};

// The display's frozen pixels (BGRA, packed rows) and their pixels per point (at least 1).
struct Still {
  std::shared_ptr<const std::vector<uint8_t>> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  double scale = 1;
};

struct Crop {
  std::vector<uint8_t> bgra;
  uint32_t width = 0;
  uint32_t height = 0;
};

// How the colour under the pointer is written: "rgb(…)", "#RRGGBB" or "hsl(…)"; Shift steps
// through them in this order.
enum class ColorFormat : uint8_t { kRgb, kHex, kHsl };

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
};

// A rectangle in view points (the normalised selection, among others).
struct RectF {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  friend bool operator==(const RectF&, const RectF&) = default;
};

// The panel as a movable window around a recording in playback (playback/window.h).
struct RegionWindowState {
  // The panel's top-left before it was reshaped; set exactly while it is a window.
  std::optional<std::pair<double, double>> saved_origin;
  std::pair<double, double> saved_size{0, 0};  // and its size, to cover the display again
  // Where the recorded area lies relative to the window's frame while it is one: the picture in
  // the window may be drawn moved or smaller than the area.
  std::optional<RectF> area_in_frame;
  bool switch_pending = false;  // a reshaping is queued and has not run yet
  bool playback_sent = false;   // what this picker last told the program about playback
};

enum class Edge : uint8_t { kLeft, kRight, kTop, kBottom };
using enum Edge;

// Selections smaller than this in either direction are dropped.
inline constexpr float kMinSelection = 8;
inline constexpr float kEdgeTolerance = 10;

struct PickerState {
  state::ShotPickerMode mode = state::ShotPickerMode::Area;
  uint32_t display_id = 0;
  double origin_x = 0;  // the display's top-left corner in global points
  double origin_y = 0;
  std::optional<Still> still;
  std::optional<PointF> anchor;  // the selection spans anchor and cursor, either may be smaller
  std::optional<PointF> cursor;
  std::optional<PointF> pointer;
  std::optional<PointF> move_origin;
  std::optional<float> aspect_lock;
  bool dragging = false;
  bool moving = false;
  bool settled = false;
  bool edge_dragging = false;
  bool closing = false;
  // Scrolling mode: the area is confirmed and the scrolling capture has it; the picker stays.
  bool scroll_locked = false;
  // The edge a press or the pointer is on.
  std::optional<Edge> edge;
  // The crossing edge of a corner a press took: it moves with `edge` (none off the corners).
  std::optional<Edge> corner_edge;
  ColorFormat color_format = ColorFormat::kRgb;
  std::optional<std::chrono::steady_clock::time_point> color_copied_at;
  // Where and since when the pointer rests, for the dwell menu; unarmed: the next tick anchors.
  std::chrono::steady_clock::time_point dwell_since{};
  PointF dwell_point;
  bool dwell_armed = false;
  // Where Escape closed the dwell menu: it stays closed until the pointer leaves that spot.
  std::optional<PointF> dwell_dismissed_at;
  std::optional<PointF> dwell_menu_at;  // open while set
  bool bar_used = false;                // an action of the bar stops the dwell menu
  bool shift_latch = false;
  // Acting on the selection (actions.h, keys.h, pointer.h, presets.h).
  dwell_menu::DwellPage dwell_page = dwell_menu::kPageMain;  // the open dwell menu's page
  bool dwell_flyout = false;                                 // its text-recognition flyout
  bool annotation_on = false;
  // The edge a press took: the arrow keys move it until Escape lets it go.
  std::optional<Edge> grabbed_edge;
  annotate::PickerAnnotateState annotate;
  // A fixed-size box waits: a press moves it, its check button captures it.
  bool preset_selection = false;
  bool preset_manager = false;
  std::optional<fixed_size::FixedEditor> fixed;
  // Handed in by the opener; the first layout takes it (see take_pending_rect).
  std::optional<state::PendingRect> pending_rect;
  // A confirmed scrolling area (`scroll_locked` is set with it): the bar opens once for it.
  std::optional<Area> scroller_request;
  // The selection is being recorded as a clip (shot_region_record): its toolbar replaces the
  // annotate bar, and the size label, chip and loupe stay away.
  bool region_recording = false;
  // Its phase: the mask and the frame follow it.
  recordings::area_recording::RegionPhase region_phase =
      recordings::area_recording::RegionPhase::Idle;
  // While the recording plays back the panel is a movable window around it (playback/window.h).
  RegionWindowState region_window;
  // Every display's panel together in this panel's view points: a selection and its edges may
  // reach over them all (none: this panel alone).
  std::optional<RectF> reach;
  // The work area of this panel's monitor in its view points (docks and panels left out): the
  // annotate bar stays inside it. None: the whole view.
  std::optional<RectF> room;
  // The selection belongs to another display's panel and reaches over this one: this panel shows
  // its part and hands its input to that panel (shot_area_picker_view_span.cpp).
  bool span_mirror = false;
  // On the panel that owns the selection: another display's panel shows a part of it.
  bool span_shared = false;
  // Another display's panel has a drag in progress: the hint is gone from this panel too.
  bool drag_elsewhere = false;
};

// The normalised selection in view points.
std::optional<RectF> selection_rect(const PickerState& s);

// The display's size in points: the still's when there is one, else the view's.
PointF display_size(const PickerState& s, float view_width, float view_height);
std::optional<Area> selection_on_screen(const PickerState& s, float view_width, float view_height);
// The still cut to the selection; none without a still, below 2 × 2 pixels or for 1 × n.
std::optional<Crop> crop_selection(const PickerState& s, float view_width, float view_height);
std::optional<Rgb> sample_still_color(const PickerState& s, float view_width, float view_height,
                                      float x, float y);
// The edge of (x, y, width, height) under (px, py); ties keep left, right, top, bottom.
std::optional<Edge> edge_at(float px, float py, float x, float y, float width, float height);
// The edge crossing `edge` whose end (a corner) is also within reach of (px, py); none elsewhere.
std::optional<Edge> crossing_edge(Edge edge, float px, float py, float x, float y, float width,
                                  float height);
// Moves the active edge (and a corner's crossing edge) to the pointer, keeping at least 8 points
// and staying in the view.
void drag_edge(PickerState& s, float px, float py, float view_width, float view_height);
// With Shift the moving corner keeps the ratio the selection had when Shift went down.
void lock_aspect(PickerState& s, bool shift_held);
// The colour as the readout and the copy show it (HSL truncated).
std::string format_color_text(Rgb color, ColorFormat format);

// What a pointer or key handler asks of the view.
enum class Outcome : uint8_t { Nothing, Repaint, Finish, Dismiss };

Outcome press(PickerState& s, PointF at);
Outcome move(PickerState& s, PointF at, bool shift_held, float view_width, float view_height);
Outcome release(PickerState& s, PointF at, bool shift_held, float view_width, float view_height);
// The pointer went over another monitor's panel: this one shows no loupe and arms no dwell menu
// until it comes back. A drag keeps its corner (the loupe follows it wherever it is).
Outcome leave(PickerState& s);

// The dwell delay of the settings snapped to 0, 500, 1000, 1500 or 2000 ms (halfway: the
// smaller); 0 turns the dwell menu off.
uint32_t snap_dwell_ms(uint32_t ms);
// Milliseconds the pointer has rested within 6 points of the anchor; a move further away
// re-anchors there and answers 0.
int64_t dwell_elapsed_ms(PickerState& s, PointF pointer, std::chrono::steady_clock::time_point now);
// One 16 ms tick on a view_width × view_height panel: dwell arming (never while the pointer
// rests on the annotate bar), the colour format on a fresh Shift press, the end of the "Copied"
// mark.
Outcome tick(PickerState& s, std::chrono::steady_clock::time_point now, bool shift_held,
             uint32_t dwell_setting_ms, float view_width, float view_height);

// A finished selection on its way to the capture run.
struct Handover {
  state::ShotPickerMode mode = state::ShotPickerMode::Area;
  Area area;
  std::optional<Crop> crop;
  // A selection over several displays in root pixels: its crop is cut from all their stills.
  std::optional<Area> pixels;
};
// Ends the drag; a selection of 8 × 8 points or more becomes the hand-over (the picker is then
// closing), a smaller one is dropped.
std::optional<Handover> finish_selection(PickerState& s, float view_width, float view_height);
// Takes and clears the pending rectangle: applied as a settled selection only when its centre
// lies on this picker's display, dropped otherwise. True when applied. Its fixed flag makes it a
// fixed-size box; a set `editor_request` is cleared and opens the fixed-size editor on it; its
// confirm flag locks it for a scrolling capture and asks for the scrolling bar.
bool take_pending_rect(PickerState& s, float view_width, float view_height,
                       bool* editor_request = nullptr);

// A display's frozen still with its top-left corner in root pixels.
struct PlacedStill {
  int64_t x = 0;
  int64_t y = 0;
  Still still;
};
// The stills of several displays cut to `area` (root pixels): the parts of the area on no display
// are black. None when a still is unusable or the area is under 2 × 2 pixels.
std::optional<Crop> crop_across(const Area& area, const std::vector<PlacedStill>& stills);

// Closes the picker without a capture.
void dismiss(PickerState& s);

// Closes the dwell menu; the next one opens on its main page with the flyout closed.
void close_dwell_menu(PickerState& s);

}  // namespace vexil_ui::windows::screenshots::area_picker

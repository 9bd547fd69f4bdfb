// The capture bar's arithmetic, without Qt: the size estimate from label texts, the placement on
// the primary screen and its bounded re-placing, the extra rows' heights, which dropped files it
// takes, where its menus open and what its watch does on each tick.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vexil_ui/state/flow_state.h"

namespace vexil_ui::windows::recordings::capture_bar {

struct SizeF {
  double width = 0;
  double height = 0;
  bool operator==(const SizeF&) const = default;
};

struct PointF {
  double x = 0;
  double y = 0;
  bool operator==(const PointF&) const = default;
};

// 16 plus 6.4 for every character below U+0080 and 10 for every other (UTF-8 text, counted by
// scalar value; broken sequences count a byte each).
double label_estimate(std::string_view utf8);
// A chip without a menu: the estimate clamped to 56..136 when labeled, else 32.
double plain_item_width(bool labeled, std::string_view label);
// A chip with a menu chevron: the clamped estimate plus 14 when labeled, else 40.
double dropdown_item_width(bool labeled, std::string_view label);

// The translated labels the estimate measures.
struct BarLabels {
  std::string fullscreen;
  std::string window;
  std::string area;
  std::string previous;
  std::string scrolling;
  std::string audio;
};

// The bar's width (rounded up) and base height (80 labeled, 64 compact) before the extra rows.
SizeF estimate_bar_size(const BarLabels& labels, bool labeled, bool screenshot);

// The rows under the tray that are shown.
struct ExtraRows {
  bool disk_warning = false;
  bool recovery_banner = false;
  bool bluetooth = false;
  bool error = false;
  // What the rows' wrapped lines past their first add.
  double wrapped = 0;
};
// 26 disk, 116 banner, 26 Bluetooth, 28 error, and the wrapped lines.
double extra_height(const ExtraRows& rows);

// Centred on the screen, its bottom edge 28 above the screen's bottom.
PointF bar_origin(double screen_x, double screen_y, double screen_width, double screen_height,
                  double width, double height);

// What the bar remembers of its last placement.
struct PlacementMemo {
  bool placed = false;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t settle_tries = 0;
};

// Rounded half away from zero, clamped to 0..65535.
uint16_t placement_key(double value);

// Whether the wanted size is applied now; updates the memo. A size the window never takes is
// applied at most 12 times in a row; a new size starts over.
bool should_place(PlacementMemo& memo, double width, double height, bool settled);

// A number in its shortest decimal form (612, 612.5).
std::string shortest_number(double value);
// "capture_control_bar: place size=…x… viewport=…x… shot=… settled=…"
std::string place_log_line(double width, double height, double viewport_width,
                           double viewport_height, bool shot, bool settled);

// A duration as a clock: 04:07 below an hour, 1:04:07 from an hour on, "—" when unknown.
std::string clock_text(std::optional<uint64_t> ms);

// A screenshot package, or a file name with an image extension (png, jpg, jpeg, gif, webp, tif,
// tiff, any case) after a dot that is not the name's first character.
bool is_droppable_image(std::string_view path);

using state::DropdownKind;

// What a menu shows: how many entries its list holds (cameras, devices, recordings or shots;
// none while it loads) and whether the Home menu previews a shot.
struct MenuContent {
  std::optional<std::size_t> listed;
  bool previewing = false;
};

// The size of a menu for its content; without content, the size it opens at.
SizeF dropdown_size(DropdownKind kind, bool record_mode, bool sys_audio_per_app,
                    MenuContent content = {});
// 6 above the bar, its left edge 16 left of the click, never nearer than 8 to the screen's left
// or top edge.
PointF dropdown_origin(double bar_x, double bar_y, double click_x, double height);

// The edge of a menu that faces the bar and stays put while the menu changes size: its bottom
// when it opened above the bar, its top when the screen's top edge held it.
enum class MenuEdge : uint8_t { Bottom, Top };
MenuEdge dropdown_kept_edge(double bar_y, double height);

struct RectF {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const RectF&) const = default;
};

// The window's new left edge when it grows from `x` to `width`: kept, unless that would pass the
// screen's right edge less 8; never left of its left edge plus 8.
double grown_menu_x(double x, double width, double screen_left, double screen_right);

// The frame of a menu that changes from `was` to `size`: the kept edge stays, the left edge moves
// only to stay 8 inside the screen, and the top never rises above the screen's top plus 8.
RectF refit_dropdown(const RectF& was, SizeF size, MenuEdge kept, const RectF& screen);

// What the bar's watch asks for. The watch wakes only on events: a change of the application's
// state, the user coming to the bar (it shows, the pointer enters it) and a device that came or
// went; nothing is probed or drawn again while nothing changed, so an open bar leaves the
// process idle.
struct WatchEffects {
  bool hand_to_record_bar = false;
  bool refresh_permissions = false;
  bool speaker_notes_rule = false;
  bool operator==(const WatchEffects&) const = default;
};

// The watch: hands over to the record bar once per recording, re-armed once no recording runs.
class BarWatch {
 public:
  // Probes closer together than this are one: a pointer crossing the bar probes once.
  static constexpr std::chrono::milliseconds kProbeGap{2000};

  // A change of the application's state: the hand-over, and in record mode the speaker notes'
  // rule (their setting may be what changed).
  WatchEffects changed(bool recording_active, bool record_mode);
  // The user comes to the bar, or a device came or went: the permissions are probed again (a
  // microphone or camera plugged in meanwhile), unless a recording runs or a probe was made less
  // than `kProbeGap` before `now`.
  WatchEffects looked_at(bool recording_active, std::chrono::steady_clock::time_point now);

 private:
  bool latched_ = false;
  std::optional<std::chrono::steady_clock::time_point> probed_;
};

}  // namespace vexil_ui::windows::recordings::capture_bar

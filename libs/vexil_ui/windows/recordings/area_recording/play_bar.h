// The playback bar beside the selection without Qt: the timeline with the kept range, playhead
// and trim handles, the control row with its element ids, looks and actions, the play actions
// that change the state (seek, trim, play, overlays, menus), and the keys while it shows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vexil_ui/windows/recordings/area_recording/placement.h"
#include "vexil_ui/windows/recordings/area_recording/state.h"
#include "vexil_ui/windows/recordings/area_recording/toolbar.h"

namespace vexil_ui::windows::recordings::area_recording {

// The recording's length and the kept range as the bar shows and uses them.
struct KeptRange {
  uint64_t length = 1;
  uint64_t start = 0;
  uint64_t end = 1;
};
KeptRange kept_range(const RegionRecordState& s);

// "mm:ss/mm:ss" of the playhead in the kept range and the range's length.
std::string play_clock_text(const RegionRecordState& s);
// The speed with one decimal and "X": 0.5X, 2.0X.
std::string speed_text(float speed);
// "GIF", "WEBP", "MP4".
std::string format_label(vexil_app::settings::RegionRecordFormat format);

struct PlayBarLayout {
  BarRect timeline;  // 577 × 18
  BarRect track;     // 561 × 4
  BarRect row;       // 577 × 44
  float start_fraction = 0;
  float end_fraction = 1;
  float playhead_fraction = 0;
  std::vector<ToolbarItem> items;
};
PlayBarLayout layout_play_bar(const BarRect& selection, const RegionRecordState& s,
                              float view_width, float view_height);

// What a play action asks of the picker beyond the state change.
struct PlayEffects {
  bool redraw = false;
  bool persist = false;
  // Save from the export dialog: the save panel, then the export.
  bool confirm_export = false;
  bool quick_save = false;
  bool copy_gif = false;
  bool move_box = false;
  bool reset_annotation = false;
  // The mini window opens in place of the pickers (playback stopped, dialog and menus closed).
  bool open_mini = false;
};
// Ignored while an export runs. `fraction` is the argument of the timeline's actions and the
// speed of SetSpeed; `arg` the format of SetFormat or the filter of SetKeyFilter.
PlayEffects run_region_play_action(RegionRecordState& s, PlayActionKind kind, float fraction,
                                   Instant now, uint8_t arg = 0);

// The popover row above the playback bar for the open menu (speed, mouse, keys, format): its
// chips with their ids, on or off, and the actions they send (the speed in `speed`).
struct PopoverItem {
  ToolbarItem item;
  float speed = 0;
};
struct PlayPopover {
  BarRect frame;
  std::vector<PopoverItem> items;
};
std::optional<PlayPopover> layout_play_popover(
    const BarRect& selection, const RegionRecordState& s, float view_width, float view_height,
    const std::function<float(const std::string&)>& text_width,
    const std::function<std::string(const std::string& id)>& label);

// A single key while the playback bar shows.
std::optional<PlayActionKind> play_key_action(char32_t key);

}  // namespace vexil_ui::windows::recordings::area_recording

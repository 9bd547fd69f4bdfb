// The export dialog over the picker without Qt: a card centred on a scrim with the format, frame
// rate and picture chips (element ids, shown values snapped to the chip lists) and the Cancel and
// Save buttons, and what a press on it does.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vexil_ui/windows/recordings/area_recording/placement.h"
#include "vexil_ui/windows/recordings/area_recording/play_bar.h"
#include "vexil_ui/windows/recordings/area_recording/state.h"
#include "vexil_ui/windows/recordings/area_recording/toolbar.h"

namespace vexil_ui::windows::recordings::area_recording {

struct DialogText {
  std::string text;
  BarRect rect;
  int size = 12;
  bool bold = false;
  bool secondary = false;
};

struct ExportDialogLayout {
  BarRect card;  // 380 wide, centred in the view
  std::vector<DialogText> texts;
  std::vector<ToolbarItem> chips;  // `arg` carries the format, rate or quality
  ToolbarItem cancel;
  ToolbarItem save;
};

// The frame rates offered for `format` (24 only for WebP and MP4).
std::vector<uint32_t> export_fps_choices(vexil_app::settings::RegionRecordFormat format);

ExportDialogLayout layout_export_dialog(
    const RegionRecordState& s, float view_width, float view_height,
    const std::function<float(const std::string&, int size)>& text_width,
    const std::function<std::string(const std::string&)>& label);

// What a press at (x, y) does while the dialog shows: a chip or button's action, the scrim's
// close, or nothing (inside the card).
struct DialogPress {
  PlayActionKind kind = kCloseExport;
  uint8_t arg = 0;
  bool act = false;
};
DialogPress export_dialog_press(const ExportDialogLayout& layout, float x, float y);

// The card over a scrim while an export runs: title, "Saving n%", a track with the bar (at least
// 2 % of it, the percent clamped to 100) and the Cancel button "region-export-abort".
struct ExportProgressLayout {
  BarRect card;  // "shot-region-export-progress", 320 wide, centred in the view
  DialogText title;
  DialogText percent;
  BarRect track;
  BarRect bar;
  ToolbarItem abort;
  uint8_t shown_percent = 0;
};
ExportProgressLayout layout_export_progress(
    uint8_t percent, float view_width, float view_height,
    const std::function<float(const std::string&, int size)>& text_width,
    const std::function<std::string(const std::string&)>& label,
    const std::function<std::string(uint8_t percent)>& percent_text);

}  // namespace vexil_ui::windows::recordings::area_recording

// The editor frame's pure layout and labels: which items the window shows and where, computed
// from the record alone so that the widgets only copy them. The window (window.cpp) keeps one
// retained widget per item id and applies `frame_items` on every sync. No Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor {

// The zoom chip: "Fit" (the catalogue text, `fit` true) at the fitted zoom, else "150%"; its
// border is the accent while the view is zoomed or panned.
struct ZoomChip {
  bool fit = true;
  std::string percent;  // "150%" when not fit
  bool accent = false;
};
ZoomChip zoom_chip(float zoom, Point pan);

// One row of the layer list: overlays from the top one down, then captures likewise.
struct LayerEntry {
  enum class Kind : uint8_t { Capture, Overlay } kind = Kind::Capture;
  std::size_t index = 0;
  friend bool operator==(const LayerEntry&, const LayerEntry&) = default;
};
bool layer_panel_shown(const AnnotateState& state);
std::vector<LayerEntry> layer_entries(const AnnotateState& state);
// The add button works below 8 overlays; at the limit it is inert with "At most 8 overlay images".
bool overlay_add_enabled(const AnnotateState& state);
// Where the layer menu opens for a press at `at` (window px): kept within the window's room
// (the fixed bounds 8..420 and 40..720, and inside a window of `window` px).
Point layer_menu_position(Point at, Size window);
// Delete on a layer row: always for overlays, for captures while two or more remain.
bool layer_menu_delete_enabled(const AnnotateState& state, LayerEntry::Kind kind);

// The checkerboard behind transparent pictures: square side and the rows and columns.
struct Checkerboard {
  float square = 8;
  int rows = 0;
  int columns = 0;
};
Checkerboard checkerboard(float width, float height);
// The checkerboard shows where the output can be transparent.
bool shows_checkerboard(const AnnotateState& state);

// Whether the text being typed wraps past the picture's bottom edge, where it is cut off.
bool text_runs_past_bottom(const AnnotateState& state);
// The status line: the notice's catalogue key; "shot-annotate-text-past-edge" while the text being
// typed runs past the picture's bottom; "shot-annotate-working" while busy or before the working
// copy landed; none otherwise.
std::optional<std::string> status_key(const AnnotateState& state);

// The presets button's label: the chosen preset's name, else "shot-bg-preset-none" for a plain
// look, else "shot-bg-presets" (catalogue keys, `is_key` true).
struct PresetsLabel {
  std::string text;
  bool is_key = true;
};
PresetsLabel presets_label(const AnnotateState& state);

// The top bar's icon buttons: disabled while busy (pin, text recognition) or with an empty
// stack (undo, redo).
struct BarButtons {
  bool pin = true;
  bool ocr = true;
  bool undo = false;
  bool redo = false;
};
BarButtons bar_buttons(const AnnotateState& state);

// The window's size and place: 1432 x 800 centred in `area`, moved by 32 px per open editor,
// shrunk to the area, at least 720 x 480. The steps start over where the next would take the
// window past the area's bottom.
Rect editor_window_rect(Rect area, std::size_t open_editors);

}  // namespace vexil_ui::windows::screenshots::editor

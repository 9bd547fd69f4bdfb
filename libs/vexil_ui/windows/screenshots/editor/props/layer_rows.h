// The layer list's rows without Qt: the label of a capture or overlay row, its opacity text and
// element id, and what a click, a right press, the eye and the lock do to the record.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "vexil_ui/windows/screenshots/editor/frame.h"
#include "vexil_ui/windows/screenshots/editor/props/ops.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::props {

// A row's label: a catalogue key with its number (`key`, `n`), or the overlay's own name as
// stored (`text`, surrounding spaces kept) when it has a character that is not white space.
// A lone capture is "shot-layer-base".
struct RowLabel {
  std::string key;
  std::size_t n = 0;
  std::string text;
};
RowLabel row_label(const AnnotateState& state, const LayerEntry& entry);
// "100%" for captures; an overlay's opacity clamped to 0..1 in whole percent (ties to even),
// with " · Δ" after it for the difference blend.
std::string row_opacity(const AnnotateState& state, const LayerEntry& entry);
// "shot-layer-cap-2", "shot-layer-ov-0".
std::string row_id(const LayerEntry& entry);

// The row's state as its buttons show it; a capture always counts as visible.
bool row_selected(const AnnotateState& state, const LayerEntry& entry);
bool row_visible(const AnnotateState& state, const LayerEntry& entry);
bool row_locked(const AnnotateState& state, const LayerEntry& entry);

// The layer menu: the row it belongs to and where it was opened (window px).
struct LayerMenu {
  LayerEntry entry;
  Point at;
};
// A left click: closes the menu, selects the row alone and shows the Annotate tab.
Effect click_row(AnnotateState& state, std::optional<LayerMenu>& menu, const LayerEntry& entry);
// A right press: selects the row the same way and opens the menu for it at `at`.
Effect right_press_row(AnnotateState& state, std::optional<LayerMenu>& menu,
                       const LayerEntry& entry, Point at);
// The eye hides or shows an overlay with one undo step (the picture is composed again); a capture
// row, or an index that is gone, changes nothing. Selects nothing.
bool toggle_row_visible(AnnotateState& state, const LayerEntry& entry);
// The lock, without an undo step; selects nothing.
bool toggle_row_lock(AnnotateState& state, const LayerEntry& entry);

}  // namespace vexil_ui::windows::screenshots::editor::props

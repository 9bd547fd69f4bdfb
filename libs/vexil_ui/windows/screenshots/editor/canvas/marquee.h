// The select tool's marquee: a drag on empty canvas spans a rectangle and selects every layer it
// touches, a touched member of a group bringing its whole group; with Shift or Ctrl held the
// touched layers join the selection the press found. No Qt.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

// Starts a marquee at `p` (image fractions). Without `adding` every selection goes first.
void begin_marquee(AnnotateState& state, Point p, bool adding);
// The rectangle of the marquee being dragged (image fractions); none for other drags.
std::optional<Rect> marquee_rect(const AnnotateState& state);
// The layers whose boxes touch `area` (image fractions), with their groups, ascending.
std::vector<std::size_t> layers_touching(const AnnotateState& state, const Rect& area);
// Ends a marquee drag: the touched layers are selected, the nearest to the top the primary one.
// False when the drag is not a marquee.
bool finish_marquee(AnnotateState& state);

}  // namespace vexil_ui::windows::screenshots::editor::canvas

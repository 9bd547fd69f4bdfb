// The pointer of a text bubble: the selected text layer's four edge handles and its tail's tip,
// which a drag pulls to where the pointer lets go (a tip inside the box, or too close to the
// side's middle to draw a pointer, removes it). No Qt; handles are canvas px.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

// Reach of the text handles, canvas px.
inline constexpr float kTextHandleReach = 14;
// A press this far inside the box is on the text, not on an edge handle.
inline constexpr float kTextBodyInset = 3;

// The middles of the top, right, bottom and left edges of a text layer's box on the canvas;
// none for other layers.
std::optional<std::array<Point, 4>> text_box_handles(const AnnotateState& state, std::size_t index);
// The selected text layer when `p` (image fractions) lies within 14 px of its tail's tip or of
// one of its edge handles (not from deep inside the box).
std::optional<std::size_t> hit_text_handle(const AnnotateState& state, Point p);
// Selects the text layer (with its group) and starts pulling its tail from `p`.
void begin_text_handle_drag(AnnotateState& state, std::size_t index, Point p);
// The tail's tip put at `p` (each coordinate within -1.5..2.5); removed when no pointer can be
// drawn to it.
void set_text_tail(AnnotateState& state, std::size_t index, Point p);

}  // namespace vexil_ui::windows::screenshots::editor::canvas

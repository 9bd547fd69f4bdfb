// Pointer moves on the canvas: a drag in progress follows the pointer (the shape being drawn,
// the stroke's points, the layers moved, resized or turned, the arrow bent) and takes its undo
// step the first time it really changes something; without a drag the pointer only hovers.
#pragma once

#include "vexil_ui/windows/screenshots/editor/canvas/press.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

PointerOutcome move(AnnotateState& state, const PointerInput& in);

}  // namespace vexil_ui::windows::screenshots::editor::canvas

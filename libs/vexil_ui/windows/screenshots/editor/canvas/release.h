// The release that ends a canvas drag: a drawing drag stores its layer (the same the live shape
// showed) with one undo step, other drags are already applied; the drag ends either way.
// `drop_drag` ends a drag without storing (the window lost the focus); `finish_drag` stores it
// without a release (the window goes).
#pragma once

#include <vector>

#include "vexil_ui/windows/screenshots/editor/canvas/layer_build.h"
#include "vexil_ui/windows/screenshots/editor/canvas/press.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

PointerOutcome release(AnnotateState& state, const PointerInput& in);
void drop_drag(AnnotateState& state);
// Ends the drag in progress as a release where the pointer last was, so a quit or a close keeps
// what was being drawn or moved. False when no drag runs.
bool finish_drag(AnnotateState& state);

// The DragSpec of the drawing drag in progress (the live shape and the stored one).
DragSpec current_drag_spec(const AnnotateState& state,
                           std::vector<vexil_app::overlay::OverlayPoint>& trail);

}  // namespace vexil_ui::windows::screenshots::editor::canvas

// The mosaic tool: a drag hides the box under it in cells (or a blur). Laid on a text line it
// covers the whole line; a swipe along a line covers a bar as high as four strokes.
#pragma once

#include "vexil_app/draw_tools/tool.h"

namespace vexil_app::draw_tools::mosaic {

const DrawTool* tool();

// Whether a drag from `from` to `to` on a `width_px` x `height_px` picture still runs along a
// line: it rises at most 8 % of its run, or 8 px.
bool runs_along(overlay::OverlayPoint from, overlay::OverlayPoint to, float width_px,
                float height_px);

}  // namespace vexil_app::draw_tools::mosaic

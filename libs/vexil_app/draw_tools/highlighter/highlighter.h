// The highlighter. Its box brush: a drag marks the box under it; laid on a text line it marks the
// part of the line it spans, with round ends. Its marker, chisel and soft brushes draw freehand
// strokes, along the text line they follow.
#pragma once

#include "vexil_app/draw_tools/tool.h"

namespace vexil_app::draw_tools::highlighter {

const DrawTool* tool();

// The sample a stroke along `line` takes for the pointer at `x` (fractions of the picture): x
// kept within the line widened by 2.2 line heights each side, y on the line's centre.
overlay::OverlayPoint on_line(const TextLine& line, float x);

}  // namespace vexil_app::draw_tools::highlighter

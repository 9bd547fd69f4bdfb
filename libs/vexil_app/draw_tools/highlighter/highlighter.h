// The highlighter's box brush: a drag marks the box under it; laid on a text line it marks the
// part of the line it spans, with round ends. (Its other brushes draw strokes.)
#pragma once

#include "vexil_app/draw_tools/tool.h"

namespace vexil_app::draw_tools::highlighter {

const DrawTool* tool();

}  // namespace vexil_app::draw_tools::highlighter

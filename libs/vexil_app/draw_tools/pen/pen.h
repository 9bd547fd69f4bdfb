// The pen: a press draws a freehand stroke in the pen's colour and width through the pointer's
// way.
#pragma once

#include "vexil_app/draw_tools/tool.h"

namespace vexil_app::draw_tools::pen {

const DrawTool* tool();

}  // namespace vexil_app::draw_tools::pen

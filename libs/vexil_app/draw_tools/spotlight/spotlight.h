// The spotlight tool: a drag picks the box that stays lit while the rest of the picture dims.
#pragma once

#include "vexil_app/draw_tools/tool.h"

namespace vexil_app::draw_tools::spotlight {

const DrawTool* tool();

}  // namespace vexil_app::draw_tools::spotlight

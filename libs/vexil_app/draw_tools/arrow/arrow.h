// The arrow tool: a drag draws an arrow from its start to its end; a curved arrow bows toward
// the side the pointer went.
#pragma once

#include "vexil_app/draw_tools/tool.h"

namespace vexil_app::draw_tools::arrow {

const DrawTool* tool();

}  // namespace vexil_app::draw_tools::arrow

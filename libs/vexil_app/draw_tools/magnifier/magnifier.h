// The magnifier tool: a drag draws a round lens, as wide as the drag's longer side, that shows
// the picture under it enlarged.
#pragma once

#include "vexil_app/draw_tools/tool.h"

namespace vexil_app::draw_tools::magnifier {

const DrawTool* tool();

}  // namespace vexil_app::draw_tools::magnifier

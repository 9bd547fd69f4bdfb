// The blur brush: a press blurs the picture under a freehand stroke as wide as the stroke width.
// On no bar: a hand-over picks it.
#pragma once

#include "vexil_app/draw_tools/tool.h"

namespace vexil_app::draw_tools::blur {

const DrawTool* tool();

}  // namespace vexil_app::draw_tools::blur

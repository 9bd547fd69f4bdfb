// The shape tools, Rectangle, Ellipse and Polygon: a drag draws an outline, or a filled box or
// circle, between its ends; Shift squares it.
#pragma once

#include "vexil_app/draw_tools/tool.h"

namespace vexil_app::draw_tools::shape {

// One tool for the three: the style's shape tells them apart.
const DrawTool* tool();

}  // namespace vexil_app::draw_tools::shape

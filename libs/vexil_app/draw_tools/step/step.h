// The step marker as a drag lays it: a click puts the marker where it was. Its number is the
// document's (the bar writes the next one); the editor's own step drag, which links a marker to
// the next, is its press and release.
#pragma once

#include "vexil_app/draw_tools/tool.h"

namespace vexil_app::draw_tools::step {

const DrawTool* tool();

}  // namespace vexil_app::draw_tools::step

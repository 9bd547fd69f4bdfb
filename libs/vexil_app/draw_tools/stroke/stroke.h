// A freehand stroke through the pointer's samples (Drag::stroke), as the pen, the blur brush and
// the highlighter's freehand brushes draw it.
#pragma once

#include "vexil_app/draw_tools/tool.h"

namespace vexil_app::draw_tools::stroke {

// Whether the stroke draws: a click too where the bar draws dots, else once a sample lies
// kMinDragPx from the first.
bool draws(const Drag& drag);

// Gives a new layer the stroke's samples: its points, ends and centre, and its box where the bar
// frames strokes. Laid on the picture, a sample keeps within the editing bounds (a coordinate
// that is no finite number at 0) and a lone one becomes a dot.
void lay(shot_annotate::ShotLayer& entry, const Drag& drag);

}  // namespace vexil_app::draw_tools::stroke

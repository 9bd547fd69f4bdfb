// Drawing the pointer into a still when the settings ask for the cursor in screenshots.
#pragma once

#include "vexil_capture/provider.h"
#include "vexil_capture/still.h"

namespace vexil_app::screenshot {

// Blends the cursor image over the still with its hot spot at the cursor's place: the still's
// rectangle (global points) and pixel size give the scale, the image is enlarged with it by
// nearest neighbour. Parts outside the still are left out; a cursor wholly outside draws nothing.
void draw_cursor(vexil_capture::StillImage& still, const vexil_capture::CursorImage& cursor);

}  // namespace vexil_app::screenshot

// Our windows that stay on the screen for a still (the tiles a tiling manager lays out) put
// their pixels again where the windows taken off for it uncovered them, before the still is
// grabbed.
// Without a compositing manager the server leaves those parts for the window to draw on its
// Expose events; ours come to the interface thread, which is busy grabbing (the window picker's
// stills) or may come to them only after another thread has grabbed (the area picker's): the
// still would show the last pixels of a bar of ours (or an empty box) where it stood over our own
// tile.
#pragma once

#include "vexil_ui/windows/shared/exclusion.h"

namespace vexil_ui::windows {

// `hide_excluded_for_still`, then every window of ours still on the screen puts on it, at once,
// its parts that the windows taken off lay over, from the pixels Qt keeps of it (as its Expose
// event would), and the server has drawn them by the time this returns. Main thread only.
[[nodiscard]] StillExclusion hide_excluded_redrawing_the_rest();

}  // namespace vexil_ui::windows

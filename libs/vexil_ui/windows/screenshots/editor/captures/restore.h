// Rebuilding the base image after the stacked captures changed: the captures' bounds become the
// canvas (moved so they start at its origin), the layers keep their pixel places on it, and the
// working copy and picture are composed again. No Qt.
#pragma once

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::captures {

// False when there are no captures or the new image cannot be allocated (nothing changes then).
bool recomposite(AnnotateState& state);

}  // namespace vexil_ui::windows::screenshots::editor::captures

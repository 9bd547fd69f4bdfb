// The Background tab's output-size section: the tabs of the size groups, the preset chips of the
// shown group, the width and height boxes (typing applies on Return or leaving the box, Escape
// drops it) with the swap button, and the hint that an empty box means automatic.
#pragma once

#include <QtGlobal>
#include <functional>

#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/background/ops.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

class QVBoxLayout;

namespace vexil_ui::windows::screenshots::editor::background {

// Adds the section's rows to `outer`; every change goes through `apply` (icons are drawn for
// `pixel_ratio`).
void add_output_size(QVBoxLayout* outer, AnnotateState& state, const theme::ThemePalette& palette,
                     const std::function<void(Effect)>& apply, qreal pixel_ratio);

}  // namespace vexil_ui::windows::screenshots::editor::background

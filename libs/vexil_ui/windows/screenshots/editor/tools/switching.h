// Switching tools: what a switch ends and closes, the style values it resets or restores from the
// remembered ones, and which style is remembered after an edit. No Qt.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::tools {

// Chooses a tool as the bar, the letters and the commands do. `memory` is the remembered styles
// when remembering is on. True when something changed.
bool select_tool(AnnotateState& state, Tool tool,
                 const vexil_app::settings::ShotAnnotateMemory* memory);
// The key and the style to remember after a style edit: the selected layer's, else the current
// tool's; none when nothing is to be remembered.
std::optional<std::pair<std::string, vexil_app::settings::ShotAnnotateToolPrefs>> style_to_remember(
    const AnnotateState& state);

}  // namespace vexil_ui::windows::screenshots::editor::tools

// The background preset menu under the editor's presets button: the plain look, the saved
// presets (apply, delete), naming and saving the current look, and the default preset new shots
// and editors open with. The store is read and written on a worker lane; the menu shows what the
// store holds after each change.
#pragma once

#include <functional>

#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

class QWidget;

namespace vexil_ui::windows::screenshots::editor::background {

struct PresetMenuHost {
  AnnotateState* state = nullptr;
  theme::ThemePalette palette;
  // The look changed: draw the editor again (and the preview when the record says so).
  std::function<void()> changed;
};

// Opens the menu below `anchor` (a popup: a press outside closes it); answers the menu.
QWidget* open_preset_menu(QWidget* anchor, PresetMenuHost host);

}  // namespace vexil_ui::windows::screenshots::editor::background

// The gradient editor, the "Advanced" part of the Background tab: a preview of the own gradient,
// linear or radial, the direction (linear) or centre and reach (radial), the colour stops with
// their add and delete buttons, the stop bar and the colour swatches of the selected stop.
#pragma once

#include <functional>

#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/background/ops.h"

class QVBoxLayout;

namespace vexil_ui::windows::screenshots::editor::background {

struct GradientEditorHost {
  AnnotateState* state = nullptr;
  PanelState* panel = nullptr;
  theme::ThemePalette palette;
  // The tab carries an operation's effect out; `rebuild` false while a stop is dragged (the bar
  // that holds the pointer must stay).
  std::function<void(Effect, bool rebuild)> apply;
  // The "+" swatch of the selected stop: the colour editor, starting from `start`.
  std::function<void(const std::string& start)> custom_color;
};

// Appends the editor's rows to `column`.
void add_gradient_editor(QVBoxLayout& column, const GradientEditorHost& host);

}  // namespace vexil_ui::windows::screenshots::editor::background

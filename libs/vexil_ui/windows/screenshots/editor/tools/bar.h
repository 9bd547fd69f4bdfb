// The row of tool buttons in the editor's bar ("shot-tool-*": icon, key badge, tip with the
// key) and the variant panel that drops under the current tool's button while its variant row
// is open ("shot-variant-*", one "annotate-variant-*" button per variant).
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/tools/variants.h"

namespace vexil_ui::windows::screenshots::editor::kit {
class BarButton;
}  // namespace vexil_ui::windows::screenshots::editor::kit

namespace vexil_ui::windows::screenshots::editor::tools {

class ToolBar : public QWidget {
 public:
  // `panel_parent` holds the variant panel (it lies over the canvas).
  ToolBar(const AnnotateState& state, const theme::ThemePalette& palette,
          std::function<void(Tool)> choose, std::function<void(VariantChoice)> variant,
          QWidget* panel_parent, QWidget* parent);

  // Marks the current tool and shows or hides the variant panel.
  void sync();
  void set_palette(const theme::ThemePalette& palette);

 private:
  void rebuild_panel(Tool tool);

  const AnnotateState& state_;
  theme::ThemePalette palette_;
  std::function<void(Tool)> choose_;
  std::function<void(VariantChoice)> variant_;
  std::vector<kit::BarButton*> buttons_;
  QWidget* panel_parent_ = nullptr;
  QWidget* panel_ = nullptr;
  std::optional<Tool> panel_tool_;
  VariantChoice panel_current_;
};

}  // namespace vexil_ui::windows::screenshots::editor::tools

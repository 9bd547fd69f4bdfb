// The arrange bar in the editor's top bar, shown while two or more layers are selected: group,
// ungroup, the six alignments to the selection's own box and the two spreads. Each click is one
// undo step; `changed` then tells the window that the layers moved.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::kit {
class BarButton;
}

namespace vexil_ui::windows::screenshots::editor::layers {

class ArrangeBar : public QWidget {
 public:
  ArrangeBar(AnnotateState& state, const theme::ThemePalette& palette,
             std::function<void()> changed, QWidget* parent);

  // Shows the bar while at least two layers are selected.
  void sync();
  void set_palette(const theme::ThemePalette& palette);

 private:
  void run(const std::function<bool(AnnotateState&)>& op);

  AnnotateState& state_;
  theme::ThemePalette palette_;
  std::function<void()> changed_;
  std::vector<kit::BarButton*> buttons_;
  QWidget* separator_ = nullptr;
};

}  // namespace vexil_ui::windows::screenshots::editor::layers

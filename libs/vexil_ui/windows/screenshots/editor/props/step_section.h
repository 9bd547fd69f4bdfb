// The step marker section of the Annotate tab: the marker's shape and Fill, its number label (a
// selected marker), the size chips (a marker, or the step tool with nothing selected), the
// numbering format chips and the start number. Built with the tab's section list, synced from
// the record.
#pragma once

#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/props/ops.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

class QLabel;

namespace vexil_ui::windows::screenshots::editor::props {

class Chip;
class StepLabelField;

class StepSection : public QWidget {
 public:
  // `run` carries out an operation's effect; `marker` makes the shape dropdown in its parent
  // (the tab keeps its dropdowns to open and close them with the record).
  StepSection(AnnotateState& state, const theme::ThemePalette& palette,
              std::function<void(Effect)> run,
              const std::function<QWidget*(QWidget* parent)>& marker, QWidget* parent);
  void sync();

 private:
  AnnotateState& state_;
  std::function<void(Effect)> run_;
  Chip* fill_ = nullptr;
  std::vector<std::pair<Chip*, int>> sizes_;
  std::vector<std::pair<Chip*, int>> formats_;
  StepLabelField* label_ = nullptr;
  QLabel* start_ = nullptr;
};

}  // namespace vexil_ui::windows::screenshots::editor::props

// The top bar's colour readout: a swatch of the colour under the pointer, its "#RRGGBB" text and,
// under it, "Tab to copy" or, just after a copy, "Copied". Hidden while there is no colour.
#pragma once

#include <QWidget>

#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

class QLabel;

namespace vexil_ui::windows::screenshots::editor::canvas {

class ColorReadoutChip : public QWidget {
 public:
  ColorReadoutChip(const theme::ThemePalette& palette, QWidget* parent);
  // Shows the record's readout as it is now.
  void show_readout(const AnnotateState& state);
  void set_palette(const theme::ThemePalette& palette);

 private:
  void restyle();
  theme::ThemePalette palette_;
  QWidget* swatch_ = nullptr;
  QLabel* hex_ = nullptr;
  QLabel* hint_ = nullptr;
  bool copied_ = false;
  QString colour_;
};

}  // namespace vexil_ui::windows::screenshots::editor::canvas

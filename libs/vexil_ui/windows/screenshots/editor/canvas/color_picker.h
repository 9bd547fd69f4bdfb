// The colour picker in the editor window: the top bar's readout follows the colour under the
// pointer on the canvas, and Tab over the canvas puts that colour on the clipboard as text, the
// readout saying "Copied" for a moment. The readout's values are color_readout.h; its chip is
// color_readout_chip.h.
#pragma once

#include <QObject>

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

class ColorReadoutChip;

class ColorPicker : public QObject {
 public:
  // `readout` is the top bar's chip.
  ColorPicker(AnnotateState& state, ColorReadoutChip* readout, QObject* parent);

  // The colour under the pointer changed: the readout shows it.
  void readout_changed();
  // Copies the colour shown to the clipboard; false when no colour is shown.
  bool copy();
  // Tab moving the focus: over the canvas it copies the colour instead (true); in a text box or
  // while a text layer is typed it moves on as usual (false).
  bool take_tab(bool next);

 private:
  AnnotateState& state_;
  ColorReadoutChip* readout_;
};

}  // namespace vexil_ui::windows::screenshots::editor::canvas

// The colour picker in the editor window: the readout, and Tab copying the colour it shows.
#include "vexil_ui/windows/screenshots/editor/canvas/color_picker.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <chrono>

#include "vexil_ui/text/input_line.h"
#include "vexil_ui/windows/screenshots/editor/canvas/color_readout.h"
#include "vexil_ui/windows/screenshots/editor/canvas/color_readout_chip.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

ColorPicker::ColorPicker(AnnotateState& state, ColorReadoutChip* readout, QObject* parent)
    : QObject(parent), state_(state), readout_(readout) {}

void ColorPicker::readout_changed() { readout_->show_readout(state_); }

bool ColorPicker::copy() {
  if (!copy_picked_color(state_, ReadoutClock::now())) return false;
  QGuiApplication::clipboard()->setText(QString::fromStdString(*state_.picked_color));
  readout_->show_readout(state_);
  // The note goes once it has shown long enough; a newer copy keeps its own.
  QPointer<ColorPicker> self(this);
  QTimer::singleShot(kCopiedFeedback + std::chrono::milliseconds(20), this, [self] {
    if (self && expire_copied_feedback(self->state_, ReadoutClock::now()))
      self->readout_->show_readout(self->state_);
  });
  return true;
}

bool ColorPicker::take_tab(bool next) {
  // Tab over the canvas copies the colour under the pointer; in a text box it moves on.
  QWidget* focused = QApplication::focusWidget();
  const bool in_box = qobject_cast<text::InputLine*>(focused) != nullptr;
  return next && !state_.text_edit && !in_box && copy();
}

}  // namespace vexil_ui::windows::screenshots::editor::canvas

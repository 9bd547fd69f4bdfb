// The text box being typed on the selection, as a panel holds it: the text the input method is
// composing, presses counted into double and triple clicks, its keys, its place in view points
// and its painting. The box's text, caret and selection live in the picker state
// (annotate/text.h); this part keeps only what the panel adds to them.
#pragma once

#include <QElapsedTimer>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <cstddef>
#include <cstdint>

#include "vexil_ui/windows/screenshots/area_picker/state.h"

class QColor;
class QFontMetricsF;
class QInputMethodEvent;
class QKeyEvent;
class QPainter;
class QPointF;

namespace vexil_ui::windows::screenshots::area_picker {

class TypedTextBox {
 public:
  // What a key did to the box: not taken (it goes on to the picker), taken, or taken and changed
  // the box (the panel lays out again).
  enum class Key : uint8_t { kNotTaken, kTaken, kChanged };

  // The box's place in view points; empty without a box being typed.
  QRectF box_rect(const PickerState& s) const;
  // A press inside the box being typed keeps the typing and does nothing else; the bar and its
  // row lie over the box.
  bool press_in_box(const PickerState& s, PointF at, float view_width, float view_height) const;
  // A press in the box, counted with the ones close by and soon before: the caret goes to the
  // character under the pointer (one click), the word there is selected (two) or the whole
  // text (three or more). Answers whether the box changed.
  bool press(PickerState& s, PointF at);
  Key take_key(PickerState& s, const QKeyEvent& event);
  // Text from the input method: committed text goes into the box, composed text is shown at the
  // caret until committed.
  void input_method(PickerState& s, const QInputMethodEvent& event);
  // What the input method asks of the box; invalid for the questions the panel answers.
  QVariant input_method_query(const PickerState& s, Qt::InputMethodQuery query) const;
  // The box stopped being typed: what was being composed goes.
  void drop_composition() { preedit_.clear(); }
  void paint(QPainter& painter, const PickerState& s) const;

 private:
  // The character before which a point of the box falls (clamped to the text).
  std::size_t char_at(const PickerState& s, PointF at) const;
  // The selected characters of the text being typed, shaded in the ink.
  void paint_selection(QPainter& painter, const PickerState& s, const QFontMetricsF& metrics,
                       QPointF origin, const QColor& ink) const;

  // The input method's text being composed in the box, shown at the caret until committed.
  QString preedit_;
  // Presses in the box counted into double and triple clicks.
  QElapsedTimer clicks_timer_;
  PointF click_at_{};
  int clicks_ = 0;
};

}  // namespace vexil_ui::windows::screenshots::area_picker

#include "vexil_ui/testing/field_clicks.h"

#include <QApplication>
#include <QMouseEvent>

#include "vexil_ui/text/input_line.h"

namespace vexil_ui::testing {

QPoint char_point(text::InputLine& line, std::size_t index) {
  const auto sel = line.sel();
  line.set_input_sel(index, index);
  const QRect caret = line.inputMethodQuery(Qt::ImCursorRectangle).toRect();
  line.set_input_sel(sel.anchor, sel.caret);
  return {caret.x(), line.height() / 2};
}

void click_field(text::InputLine& line, QPoint at, int clicks) {
  // A clock of its own, each run of clicks well past the double-click interval of the one before.
  static quint64 clock = 1'000'000'000;
  clock += 100'000;
  const QPointF global = line.mapToGlobal(QPointF(at));
  // A press that comes from the window system gives the focus first; a sent one does not.
  line.setFocus(Qt::MouseFocusReason);
  for (int i = 0; i < clicks; ++i) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    press.setTimestamp(clock + quint64(i) * 20);
    QApplication::sendEvent(&line, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    release.setTimestamp(clock + quint64(i) * 20 + 10);
    QApplication::sendEvent(&line, &release);
  }
}

void click_field(text::InputLine& line, std::size_t index, int clicks) {
  click_field(line, char_point(line, index), clicks);
}

}  // namespace vexil_ui::testing

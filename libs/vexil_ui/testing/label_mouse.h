// Selecting a label's text in tests as a user does: a drag with the left button held, or a double
// click, then Ctrl+C.
#pragma once

#include <QPoint>
#include <QString>

class QWidget;

namespace vexil_ui::testing {

// Presses the left button on `label` at `from`, moves to `to` with it held, releases there.
void drag_over(QWidget* label, QPoint from, QPoint to);
// Double-clicks `label` at `at` and lets go (all of a label is selected).
void double_click(QWidget* label, QPoint at);
// Puts "-" on the clipboard, sends Ctrl+C to `target` (the widget that gets the window's keys)
// and answers the clipboard's text.
QString copy_with_keys(QWidget* target);

}  // namespace vexil_ui::testing

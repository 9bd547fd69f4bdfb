// The rows the capture bar's menus share: 28 high, a 14-wide check slot (empty when off, so the
// labels stay aligned), a 13 px label cut with an ellipsis, blue under the pointer; and the muted
// placeholder line.
#pragma once

#include <QString>

class QLabel;
class QToolButton;
class QWidget;

namespace vexil_ui::theme {
struct ThemePalette;
}

namespace vexil_ui::windows::capture_bar {

QToolButton* check_row(QWidget* parent, const QString& id, const QString& label, bool on,
                       const theme::ThemePalette& palette);
void set_row_check(QToolButton* row, bool on, const theme::ThemePalette& palette);
QLabel* placeholder_line(QWidget* parent, const QString& id, const QString& text,
                         const theme::ThemePalette& palette);

}  // namespace vexil_ui::windows::capture_bar

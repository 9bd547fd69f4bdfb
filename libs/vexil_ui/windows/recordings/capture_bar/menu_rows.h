// The rows the capture bar's menus share: 28 high, a 14-wide check slot (empty when off, so the
// labels stay aligned), a 13 px label cut with an ellipsis, blue under the pointer; the muted
// placeholder line; and the divider between a list and the rows under it.
#pragma once

#include <QString>

class QIcon;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace vexil_ui::theme {
struct ThemePalette;
}

namespace vexil_ui::windows::recordings::capture_bar {

QToolButton* check_row(QWidget* parent, const QString& id, const QString& label, bool on,
                       const theme::ThemePalette& palette);
void set_row_check(QToolButton* row, bool on, const theme::ThemePalette& palette);
// The check slot followed by a 16 px picture of what the row names (an application's icon); the
// label moves right to make room.
void set_row_check_and_picture(QToolButton* row, bool on, const QIcon& picture,
                               const theme::ThemePalette& palette);
// Keeps `pixels` free at the right end of a row made by `check_row` (for a chevron); the label
// is cut shorter.
void reserve_trailing(QToolButton* row, int pixels);
QLabel* placeholder_line(QWidget* parent, const QString& id, const QString& text,
                         const theme::ThemePalette& palette);
// A 1 px line in the palette's divider colour with 4 px above and below it.
void add_divider(QVBoxLayout* rows, QWidget* parent, const theme::ThemePalette& palette);
// An empty box added to `into` for a menu's list, its rows stacked without gaps.
QWidget* list_box(QWidget* parent, const QString& id, QVBoxLayout* into);
// Takes every row out of `rows` and deletes it once control returns to the event loop.
void clear_rows(QVBoxLayout* rows);

}  // namespace vexil_ui::windows::recordings::capture_bar

// The toast's text laid out in lines: wrapped at word boundaries (anywhere inside a word too long
// for a line, as in text without spaces), at most `max_lines`, the last one elided only when the
// text needs more.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace vexil_ui::windows::toast {

QStringList toast_lines(const QString& message, const QFont& font, int width, int max_lines);

}  // namespace vexil_ui::windows::toast

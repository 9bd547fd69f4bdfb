// The toast's text laid out in lines: wrapped at word boundaries (anywhere inside a word too long
// for a line, as in text without spaces), at most `max_lines`, the last one elided only when the
// text needs more.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>

namespace vexil_ui::windows::toast {

QStringList toast_lines(const QString& message, const QFont& font, int width, int max_lines);

// The message `compose(shown)` tells about the file at `path`, laid out as toast_lines lays it
// out: with the path whole when that fits, else with the middle of its folder left out ("…") as
// little as needed, so that the file's name (a time stamp in it) is never cut. When even "…/name"
// does not fit, the path whole (and the last line elided as any text).
QString with_fitting_path(const std::function<QString(const QString& shown)>& compose,
                          const QString& path, const QFont& font, int width, int max_lines);

}  // namespace vexil_ui::windows::toast

#include "vexil_ui/windows/shared/toast/lines.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <QTextOption>

namespace vexil_ui::windows::toast {

QStringList toast_lines(const QString& message, const QFont& font, int width, int max_lines) {
  QStringList lines;
  if (message.isEmpty() || width <= 0 || max_lines <= 0) return lines;
  QTextLayout layout(message, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    if (lines.size() + 1 == max_lines) {
      // The last line there is room for holds the rest, elided when it does not fit.
      const QString rest = message.mid(line.textStart()).simplified();
      lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
      break;
    }
    lines << message.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

}  // namespace vexil_ui::windows::toast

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

namespace {

// Whether `message` takes at most `max_lines` lines, none of them elided.
bool fits(const QString& message, const QFont& font, int width, int max_lines) {
  return toast_lines(message, font, width, max_lines + 1).size() <= max_lines;
}

}  // namespace

QString with_fitting_path(const std::function<QString(const QString& shown)>& compose,
                          const QString& path, const QFont& font, int width, int max_lines) {
  const QString whole = compose(path);
  if (fits(whole, font, width, max_lines)) return whole;
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (slash <= 0) return whole;
  const QString folder = path.left(slash);
  const QString name = path.mid(slash);
  const QFontMetrics metrics(font);
  const auto shortened = [&](int folder_width) {
    return compose(metrics.elidedText(folder, Qt::ElideMiddle, folder_width) + name);
  };
  // The widest folder that still fits: what fits at one width fits at every narrower one.
  int low = metrics.horizontalAdvance(QChar(0x2026)), high = metrics.horizontalAdvance(folder);
  if (!fits(shortened(low), font, width, max_lines)) return whole;
  while (low < high) {
    const int middle = low + (high - low + 1) / 2;
    if (fits(shortened(middle), font, width, max_lines))
      low = middle;
    else
      high = middle - 1;
  }
  return shortened(low);
}

}  // namespace vexil_ui::windows::toast

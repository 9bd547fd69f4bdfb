#include "vexil_ui/windows/area_frame/view.h"

#include <QFontDatabase>
#include <QPainter>

namespace vexil_ui::windows::area_frame {

namespace {

const QColor kDanger(255, 69, 58);

}  // namespace

AreaFrameView::AreaFrameView(const FrameRect& area, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput |
                          Qt::WindowDoesNotAcceptFocus),
      area_(area) {
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowTitle(QString::fromLatin1(kFrameTitle));
  const FrameRect r = frame_window_rect(area);
  setGeometry(r.x, r.y, int(r.width), int(r.height));
}

void AreaFrameView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF outer = QRectF(rect()).adjusted(kBorderWidth / 2, kBorderWidth / 2,
                                               -kBorderWidth / 2, -kBorderWidth / 2);
  painter.setPen(QPen(kDanger, kBorderWidth));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(outer);
  // The size sits in a pill inside the top-left corner.
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(11);
  painter.setFont(font);
  const QString text = QString::fromStdString(frame_label(area_.width, area_.height));
  const QRectF pill(kFrameGrow + 4, kFrameGrow + 4,
                    painter.fontMetrics().horizontalAdvance(text) + 12, 20);
  if (pill.right() < width() && pill.bottom() < height()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(kDanger);
    painter.drawRoundedRect(pill, 4, 4);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, text);
  }
}

}  // namespace vexil_ui::windows::area_frame

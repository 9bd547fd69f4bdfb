#include "vexil_ui/windows/shared/notice_window.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include "vexil_ui/shell/brand.h"
#include "vexil_ui/windows/shared/helpers.h"

namespace vexil_ui::windows {

NoticeWindow::NoticeWindow(const QString& heading, const QString& hint, int hint_width,
                           QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(18, 12, 22, 12);
  row->setSpacing(12);
  // Beside a wrapped line the logo stays level with the heading.
  row->addWidget(shell::brand::logo(28), 0, hint_width > 0 ? Qt::AlignTop : Qt::Alignment());
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  heading_ = styled_label(heading, 14, 600, QColor(0xFF, 0xFF, 0xFF));
  column->addWidget(heading_);
  QLabel* line = styled_label(hint, 12, 400, QColor(0xC8, 0xC8, 0xD0));
  if (hint_width > 0) {
    line->setWordWrap(true);
    line->setFixedWidth(hint_width);
  }
  column->addWidget(line);
  row->addLayout(column);
  adjustSize();
}

void NoticeWindow::place_at_bottom(int above) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  move(area.center().x() - width() / 2, area.bottom() - height() - above);
}

void NoticeWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 14, 14);
  p.fillPath(path, QColor(0x1E, 0x1E, 0x24, 235));
}

}  // namespace vexil_ui::windows

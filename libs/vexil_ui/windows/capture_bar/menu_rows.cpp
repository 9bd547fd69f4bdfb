#include "vexil_ui/windows/capture_bar/menu_rows.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "vexil_ui/icons/icons.h"
#include "vexil_ui/theme/theme.h"

namespace vexil_ui::windows::capture_bar {

namespace {

constexpr std::size_t kText = 8;
constexpr std::size_t kTextMuted = 10;
constexpr std::size_t kDivider = 5;

QIcon check_icon(bool on, const QColor& colour) {
  QPixmap slot(28, 28);
  slot.setDevicePixelRatio(2);
  slot.fill(Qt::transparent);
  if (on) {
    QPainter p(&slot);
    p.drawPixmap(QRectF(1, 1, 12, 12), icons::icon_pixmap(vexil_icons::Icon::Check, colour, 12, 2),
                 QRectF());
  }
  return QIcon(slot);
}

}  // namespace

QToolButton* check_row(QWidget* parent, const QString& id, const QString& label, bool on,
                       const theme::ThemePalette& p) {
  auto* row = new QToolButton(parent);
  row->setObjectName(id);
  row->setFocusPolicy(Qt::NoFocus);
  row->setCursor(Qt::PointingHandCursor);
  row->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  row->setIconSize(QSize(14, 14));
  row->setFixedHeight(28);
  row->setMinimumWidth(0);
  row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  row->setText(label);
  row->setToolTip(label);
  row->setStyleSheet(QStringLiteral("QToolButton{border:none;border-radius:6px;padding:0 10px;"
                                    "font-size:13px;color:%1;text-align:left;}"
                                    "QToolButton:hover{background:#0A84FF;color:white;}")
                         .arg(theme::css_color(p[kText])));
  set_row_check(row, on, p);
  return row;
}

void set_row_check(QToolButton* row, bool on, const theme::ThemePalette& p) {
  row->setIcon(check_icon(on, theme::to_qcolor(p[kText])));
  row->setProperty("checked-row", on);
}

QLabel* placeholder_line(QWidget* parent, const QString& id, const QString& text,
                         const theme::ThemePalette& p) {
  auto* line = new QLabel(text, parent);
  line->setObjectName(id);
  line->setWordWrap(true);
  line->setStyleSheet(QStringLiteral("font-size:12px;color:%1;padding:8px 10px;background:"
                                     "transparent;")
                          .arg(theme::css_color(p[kTextMuted])));
  return line;
}

void add_divider(QVBoxLayout* rows, QWidget* parent, const theme::ThemePalette& p) {
  auto* divider = new QFrame(parent);
  divider->setFixedHeight(1);
  divider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  divider->setAttribute(Qt::WA_StyledBackground);
  divider->setStyleSheet(
      QStringLiteral("background:%1;border:none;").arg(theme::css_color(p[kDivider])));
  rows->addSpacing(4);
  rows->addWidget(divider);
  rows->addSpacing(4);
}

void clear_rows(QVBoxLayout* rows) {
  while (QLayoutItem* item = rows->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
}

}  // namespace vexil_ui::windows::capture_bar

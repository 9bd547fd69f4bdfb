#include "vexil_ui/windows/shared/pickers/start_button.h"

#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/theme/theme.h"

namespace vexil_ui::windows::pickers {

namespace {
using theme::Role;
}  // namespace

QToolButton* start_button(QWidget* parent, const theme::ThemePalette& p, const QString& id) {
  auto* start = new QToolButton(parent);
  start->setObjectName(id);
  start->setFocusPolicy(Qt::NoFocus);
  start->setCursor(Qt::PointingHandCursor);
  start->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  start->setText(i18n::manager::t("common-start"));
  // The play icon on a 22 × 22 danger circle.
  QPixmap badge(44, 44);
  badge.setDevicePixelRatio(2);
  badge.fill(Qt::transparent);
  {
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::to_qcolor(p[Role::Danger]));
    painter.drawEllipse(QRectF(0, 0, 22, 22));
    painter.drawPixmap(
        QRectF(5.5, 5.5, 11, 11),
        icons::icon_pixmap(vexil_icons::Icon::Play, theme::to_qcolor(p[Role::OnAccent]), 11, 2),
        QRectF());
  }
  start->setIcon(QIcon(badge));
  start->setIconSize(QSize(22, 22));
  QFont font = start->font();
  font.setPixelSize(14);
  font.setWeight(QFont::DemiBold);
  start->setFont(font);
  const QColor alt = theme::to_qcolor(p[Role::FillActive]);
  QColor alt_hover = alt;
  alt_hover.setAlphaF(alt.alphaF() * 0.92f);
  start->setStyleSheet(QStringLiteral("QToolButton{border:none;border-radius:20px;padding:0 16px;"
                                      "background:%1;color:%2;}"
                                      "QToolButton:hover{background:%3;}")
                           .arg(alt.name(QColor::HexArgb),
                                theme::to_qcolor(p[Role::Text]).name(QColor::HexArgb),
                                alt_hover.name(QColor::HexArgb)));
  start->setFixedHeight(kStartHeight);
  return start;
}

}  // namespace vexil_ui::windows::pickers

#include "vexil_ui/windows/screenshots/history/parts.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "vexil_ui/icons/icons.h"
#include "vexil_ui/painters/painters.h"
#include "vexil_ui/theme/theme.h"

namespace vexil_ui::windows::screenshots::history {

namespace {

using theme::Role;

QColor colour(const SharedPalette& p, Role role) {
  const theme::ThemePalette& palette = p->current ? *p->current : theme::dark_palette();
  return theme::to_qcolor(palette[role]);
}

}  // namespace

FlatButton::FlatButton(SharedPalette palette, const char* id, QWidget* parent)
    : QAbstractButton(parent), palette_(std::move(palette)) {
  setObjectName(QString::fromUtf8(id));
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover, true);
  setFocusPolicy(Qt::NoFocus);
  set_font_style(12, QFont::Normal);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FlatButton::set_look(const ButtonLook& look) {
  if (look.fill == look_.fill && look.hover_fill == look_.hover_fill && look.ink == look_.ink &&
      look.hover_ink == look_.hover_ink && look.fade_on_hover == look_.fade_on_hover)
    return;
  look_ = look;
  update();
}

void FlatButton::set_label(const QString& text) {
  if (text == this->text()) return;
  setText(text);
  updateGeometry();
  update();
}

void FlatButton::set_icon(vexil_icons::Icon icon, int size) {
  icon_ = icon;
  icon_size_ = size;
  updateGeometry();
}

void FlatButton::set_font_style(int pixel_size, int weight) {
  QFont f = font();
  f.setPixelSize(pixel_size);
  f.setWeight(static_cast<QFont::Weight>(weight));
  setFont(f);
}

QSize FlatButton::sizeHint() const {
  if (icon_) return {28, 28};
  return {QFontMetrics(font()).horizontalAdvance(text()) + 20, 28};
}

void FlatButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  update();
}

void FlatButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  update();
}

void FlatButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool hover = underMouse();
  if (hover && look_.fade_on_hover) p.setOpacity(0.9);
  const std::optional<Role> fill = hover && look_.hover_fill ? look_.hover_fill : look_.fill;
  if (fill) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour(palette_, *fill));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
  }
  const QColor ink = colour(palette_, hover ? look_.hover_ink : look_.ink);
  if (icon_) {
    const qreal s = icon_size_;
    icons::paint_icon(p, *icon_, ink, QRectF((width() - s) / 2.0, (height() - s) / 2.0, s, s));
    return;
  }
  p.setPen(ink);
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter, text());
}

CheckBox::CheckBox(SharedPalette palette, const char* id, QWidget* parent)
    : QAbstractButton(parent), palette_(std::move(palette)) {
  setObjectName(QString::fromUtf8(id));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(18, 18);
}

void CheckBox::set_on(bool on) {
  if (on == on_) return;
  on_ = on;
  update();
}

void CheckBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour(palette_, on_ ? Role::Accent : Role::BorderStrong), 1));
  p.setBrush(on_ ? QBrush(colour(palette_, Role::Accent)) : QBrush(Qt::NoBrush));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  if (on_)
    icons::paint_icon(p, vexil_icons::Icon::Check, colour(palette_, Role::OnAccent),
                      QRectF(3, 3, 12, 12));
}

Spinner::Spinner(SharedPalette palette, const float* phase, int side, Role colour, QWidget* parent)
    : QWidget(parent), palette_(std::move(palette)), phase_(phase), colour_(colour) {
  setFixedSize(side, side);
}

void Spinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  painters::paint_spinner(p, QRectF(rect()), colour(palette_, colour_), *phase_);
}

OpeningCover::OpeningCover(SharedPalette palette, const float* phase, QWidget* parent)
    : QWidget(parent), palette_(std::move(palette)), phase_(phase) {
  setObjectName(QStringLiteral("shot-history-opening"));
}

void OpeningCover::set_text(const QString& text) {
  if (text == text_) return;
  text_ = text;
  update();
}

void OpeningCover::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), QColor(0, 0, 0, 102));
  QFont f = font();
  f.setPixelSize(13);
  p.setFont(f);
  const int text_w = QFontMetrics(f).horizontalAdvance(text_);
  const int card_w = 16 + 18 + 10 + text_w + 16;
  const int card_h = 12 + 18 + 12;
  const QRectF card((width() - card_w) / 2.0, (height() - card_h) / 2.0, card_w, card_h);
  p.setPen(QPen(colour(palette_, Role::Border), 1));
  p.setBrush(colour(palette_, Role::Surface));
  p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  painters::paint_spinner(p, QRectF(card.left() + 16, card.top() + 12, 18, 18),
                          colour(palette_, Role::TextSecondary), *phase_);
  p.setPen(colour(palette_, Role::Text));
  p.drawText(QRectF(card.left() + 16 + 18 + 10, card.top(), text_w + 1, card_h),
             Qt::AlignVCenter | Qt::AlignLeft, text_);
}

}  // namespace vexil_ui::windows::screenshots::history

#include "vexil_ui/windows/shot_annotate/tab_kit.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace vexil_ui::windows::shot_annotate {

using namespace tab_colours;

namespace {
QString css(const theme::Rgba& c) { return theme::to_qcolor(c).name(QColor::HexArgb); }
}  // namespace

TabChip::TabChip(const QString& id, const QString& text, const theme::ThemePalette& palette,
                 std::function<void()> click, QWidget* parent, int height)
    : QPushButton(text, parent), palette_(palette) {
  setObjectName(id);
  setFixedHeight(height);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  QFont f = font();
  f.setPixelSize(11);
  setFont(f);
  connect(this, &QPushButton::clicked, this, [click = std::move(click)] { click(); });
  restyle();
}

void TabChip::set_on(bool on) {
  if (on == on_) return;
  on_ = on;
  restyle();
}

void TabChip::set_padding(int px) {
  padding_ = px;
  restyle();
}

void TabChip::restyle() {
  setStyleSheet(QString("QPushButton { background: %1; color: %2; border: none; border-radius: 6px;"
                        " padding: 0 %4px; } QPushButton:hover { background: %3; }")
                    .arg(css(palette_[on_ ? kAccentSoft : kControl]),
                         css(palette_[on_ ? kAccent : kTextSecondary]),
                         css(palette_[on_ ? kAccentSoft : kBorderStrong]))
                    .arg(padding_));
}

WrapLayout::WrapLayout(int spacing, QWidget* parent) : QLayout(parent), gap_(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrapLayout::addItem(QLayoutItem* item) { items_.append(item); }
int WrapLayout::count() const { return int(items_.size()); }
QLayoutItem* WrapLayout::itemAt(int index) const { return items_.value(index); }
QLayoutItem* WrapLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize WrapLayout::sizeHint() const { return minimumSize(); }

QSize WrapLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : items_) size = size.expandedTo(item->sizeHint());
  return size;
}

int WrapLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

void WrapLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int WrapLayout::arrange(const QRect& rect, bool apply) const {
  int x = rect.x(), y = rect.y(), row_height = 0;
  for (QLayoutItem* item : items_) {
    const QSize hint = item->sizeHint();
    if (x > rect.x() && x + hint.width() > rect.right() + 1) {
      x = rect.x();
      y += row_height + gap_;
      row_height = 0;
    }
    if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
    x += hint.width() + gap_;
    row_height = std::max(row_height, hint.height());
  }
  return y + row_height - rect.y();
}

QLabel* section_label(const QString& text, const theme::ThemePalette& palette, QWidget* parent,
                      int px) {
  auto* label = new QLabel(text, parent);
  QFont f = label->font();
  f.setPixelSize(px);
  label->setFont(f);
  label->setStyleSheet(QString("color: %1;").arg(css(palette[kTextMuted])));
  return label;
}

TabSlider::TabSlider(const QString& id, const theme::ThemePalette& palette, QWidget* parent,
                     int height)
    : QWidget(parent), palette_(palette) {
  setObjectName(id);
  setFixedHeight(height);
  setCursor(Qt::PointingHandCursor);
  setMinimumWidth(60);
}

void TabSlider::set_fraction(float fraction) {
  fraction = std::clamp(fraction, 0.0f, 1.0f);
  if (fraction == fraction_) return;
  fraction_ = fraction;
  update();
}

bool TabSlider::event(QEvent* event) {
  if (event->type() == QEvent::WindowDeactivate && pressed_) {
    pressed_ = false;
    if (on_cancel) on_cancel();
  }
  return QWidget::event(event);
}

void TabSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal cy = height() / 2.0;
  p.setPen(Qt::NoPen);
  p.setBrush(theme::to_qcolor(palette_[kControl]));
  p.drawRoundedRect(QRectF(0, cy - 2, width(), 4), 2, 2);
  p.setBrush(theme::to_qcolor(palette_[kAccent]));
  const qreal x = std::clamp<qreal>(fraction_ * width(), 6, std::max(6, width() - 6));
  p.drawEllipse(QPointF(x, cy), 6, 6);
}

void TabSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  if (on_drag) on_drag(float(event->position().x()), 0, float(std::max(width(), 1)));
}

void TabSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return;
  if (on_drag) on_drag(float(event->position().x()), 0, float(std::max(width(), 1)));
}

void TabSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  if (on_release) on_release();
}

}  // namespace vexil_ui::windows::shot_annotate

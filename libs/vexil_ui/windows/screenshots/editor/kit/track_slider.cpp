#include "vexil_ui/windows/screenshots/editor/kit/track_slider.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vexil_ui::windows::screenshots::editor::kit {

namespace {
constexpr int kHeight = 24;
constexpr qreal kRail = 4;
constexpr qreal kKnob = 12;
}  // namespace

TrackSlider::TrackSlider(QWidget* parent) : QWidget(parent) {
  setFixedHeight(kHeight);
  setMinimumWidth(40);
  setCursor(Qt::PointingHandCursor);
}

void TrackSlider::set_fraction(float fraction) {
  const float f = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 0.0f;
  if (f == fraction_) return;
  fraction_ = f;
  update();
}

void TrackSlider::set_colours(const QColor& rail, const QColor& knob) {
  rail_ = rail;
  knob_ = knob;
  update();
}

void TrackSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const qreal mid = height() / 2.0;
  p.setBrush(rail_);
  p.drawRoundedRect(QRectF(0, mid - kRail / 2, width(), kRail), 2, 2);
  // The knob is centred on its point and kept inside the track.
  const qreal cx = std::clamp(qreal(fraction_) * width(), kKnob / 2, width() - kKnob / 2);
  p.setBrush(knob_);
  p.drawEllipse(QPointF(cx, mid), kKnob / 2, kKnob / 2);
}

void TrackSlider::report(float x) {
  if (drag_) drag_(x, 0.0f, float(std::max(width(), 1)));
}

void TrackSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  event->accept();
  report(float(event->position().x()));
}

void TrackSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return;
  event->accept();
  report(float(event->position().x()));
}

void TrackSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  event->accept();
  if (release_) release_();
}

}  // namespace vexil_ui::windows::screenshots::editor::kit

#include "vexil_ui/windows/app/settings/focus_ring.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "vexil_ui/text/selectable.h"

namespace vexil_ui::windows::app::settings {

namespace {

// Room around the control for the ring, and its width.
constexpr int kMargin = 3;
constexpr qreal kWidth = 2.0;

}  // namespace

FocusRing::FocusRing(QWidget* window) : QWidget(window) {
  setObjectName(QStringLiteral("settings-focus-ring"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  hide();
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
}

void FocusRing::set_colour(const QColor& colour) {
  colour_ = colour;
  update();
}

void FocusRing::watch(QWidget* from, bool on) {
  // The control moves on screen when it or any of its parents moves, resizes or scrolls.
  for (QWidget* w = from; w != nullptr && w != parentWidget(); w = w->parentWidget()) {
    if (on) {
      w->installEventFilter(this);
    } else {
      w->removeEventFilter(this);
    }
  }
}

void FocusRing::follow(QWidget* focused) {
  QWidget* window = parentWidget();
  // A label clicked to select its text takes the focus for Ctrl+C; it is no control to ring.
  const bool ours = focused != nullptr && focused != window && focused != this &&
                    window->isAncestorOf(focused) &&
                    qobject_cast<text::selectable::SelectableText*>(focused) == nullptr;
  if (target_) watch(target_, false);
  target_ = ours ? focused : nullptr;
  if (target_) watch(target_, true);
  place();
}

void FocusRing::place() {
  QWidget* window = parentWidget();
  if (!target_ || !target_->isVisible() || !target_->hasFocus()) {
    hide();
    return;
  }
  // Only the part of the control in sight: a control half scrolled out of its page gets a ring
  // around what shows.
  const QRect seen = target_->visibleRegion().boundingRect();
  if (seen.isEmpty()) {
    hide();
    return;
  }
  const QRect area(target_->mapTo(window, seen.topLeft()), seen.size());
  setGeometry(area.adjusted(-kMargin, -kMargin, kMargin, kMargin) & window->rect());
  raise();
  show();
  update();
}

bool FocusRing::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::FocusOut:
    case QEvent::FocusIn:
      place();
      break;
    default:
      break;
  }
  return false;
}

void FocusRing::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour_, kWidth));
  p.setBrush(Qt::NoBrush);
  const QRectF box = QRectF(rect()).adjusted(kWidth / 2 + 0.5, kWidth / 2 + 0.5, -kWidth / 2 - 0.5,
                                             -kWidth / 2 - 0.5);
  p.drawRoundedRect(box, 6, 6);
}

}  // namespace vexil_ui::windows::app::settings

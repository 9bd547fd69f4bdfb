#include "vexil_ui/windows/shot_area_picker/view.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QWindow>
#include <cmath>

#include "vexil_ui/dlog.h"
#include "vexil_ui/state/state.h"

namespace vexil_ui::windows::shot_area_picker {

namespace {

constexpr int kTickMs = 16;
constexpr int kGrabTries = 1000 / kTickMs;
constexpr int kHandoverMs = 32;

QColor colour(Rgba c) { return QColor(c.r, c.g, c.b, c.a); }
QRectF qrect(const RectF& r) { return QRectF(r.x, r.y, r.width, r.height); }
PointF point(const QPointF& p) { return {float(p.x()), float(p.y())}; }

bool shift_held(Qt::KeyboardModifiers modifiers) { return modifiers & Qt::ShiftModifier; }

}  // namespace

ShotAreaPickerView::ShotAreaPickerView(state::AppState* app, PickerState state, QWidget* parent)
    : QWidget(parent), app_(app), state_(std::move(state)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::CrossCursor);
  if (state_.still && state_.still->pixels) {
    const Still& s = *state_.still;
    // The image borrows the shared bytes; the pixmap is its own copy.
    const QImage image(s.pixels->data(), int(s.width), int(s.height), int(s.width) * 4,
                       QImage::Format_RGB32);
    still_ = QPixmap::fromImage(image);
    still_.setDevicePixelRatio(std::max(s.scale, 1.0));
  }
}

bool ShotAreaPickerView::grab_keys() {
  auto attempt = [this] {
    QWindow* window = windowHandle();
    keys_grabbed_ = window != nullptr && window->setKeyboardGrabEnabled(true);
    return keys_grabbed_;
  };
  if (attempt()) return true;
  if (grab_retry_ == nullptr) {
    grab_retry_ = new QTimer(this);
    grab_retry_->setInterval(kTickMs);
    connect(grab_retry_, &QTimer::timeout, this, [this, attempt] {
      if (attempt()) {
        grab_retry_->stop();
        return;
      }
      if (++grab_tries_ >= kGrabTries) {
        grab_retry_->stop();
        dlog::log_line("shot area picker: keyboard grab failed");
      }
    });
  }
  grab_tries_ = 0;
  grab_retry_->start();
  return false;
}

void ShotAreaPickerView::relayout() {
  std::vector<Item> next = shot_area_picker::layout(state_, float(width()), float(height()));
  QRegion dirty;
  for (const RectF& area : changed_areas(items_, next)) dirty += qrect(area).toAlignedRect();
  items_ = std::move(next);
  if (!dirty.isEmpty()) update(dirty);
}

void ShotAreaPickerView::paintEvent(QPaintEvent* event) {
  if (items_.empty() && !state_.closing)
    items_ = shot_area_picker::layout(state_, float(width()), float(height()));
  QPainter painter(this);
  painter.setClipRegion(event->region());
  painter.fillRect(rect(), Qt::black);
  for (const Item& item : items_) {
    const QRectF r = qrect(item.rect);
    switch (item.kind) {
      case ItemKind::Still:
        painter.drawPixmap(r, still_, QRectF(QPointF(0, 0), QSizeF(still_.size())));
        break;
      case ItemKind::Fill:
        painter.fillRect(r, colour(item.fill));
        break;
      case ItemKind::Frame: {
        painter.fillRect(r, colour(item.fill));
        const float b = item.border_width;
        const QColor border = colour(item.border);
        painter.fillRect(QRectF(r.x(), r.y(), r.width(), b), border);
        painter.fillRect(QRectF(r.x(), r.bottom() - b, r.width(), b), border);
        painter.fillRect(QRectF(r.x(), r.y() + b, b, std::max(0.0, r.height() - 2 * b)), border);
        painter.fillRect(QRectF(r.right() - b, r.y() + b, b, std::max(0.0, r.height() - 2 * b)),
                         border);
        break;
      }
      case ItemKind::Label: {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour(item.fill));
        painter.drawRoundedRect(r, 6, 6);
        QFont font(QStringLiteral("monospace"));
        font.setStyleHint(QFont::Monospace);
        font.setPixelSize(11);
        painter.setFont(font);
        painter.setPen(colour(item.border));
        painter.drawText(r, Qt::AlignCenter, QString::fromStdString(item.text));
        painter.restore();
        break;
      }
    }
  }
}

void ShotAreaPickerView::apply(Outcome outcome) {
  switch (outcome) {
    case Outcome::Nothing:
      return;
    case Outcome::Repaint:
      relayout();
      return;
    case Outcome::Finish:
      finish();
      return;
    case Outcome::Dismiss:
      close_all();
      return;
  }
}

void ShotAreaPickerView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) return close_all();
  if (event->button() != Qt::LeftButton) return;
  apply(press(state_, point(event->position())));
}

void ShotAreaPickerView::mouseMoveEvent(QMouseEvent* event) {
  apply(shot_area_picker::move(state_, point(event->position()), shift_held(event->modifiers()),
                               float(width()), float(height())));
}

void ShotAreaPickerView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  apply(release(state_, point(event->position()), shift_held(event->modifiers()), float(width()),
                float(height())));
}

void ShotAreaPickerView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      close_all();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      finish();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void ShotAreaPickerView::finish() {
  std::optional<Handover> handover = finish_selection(state_, float(width()), float(height()));
  relayout();
  if (!handover) return;
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
  QTimer::singleShot(kHandoverMs, QCoreApplication::instance(),
                     [done = on_handover, handover = std::move(*handover)]() mutable {
                       if (done) done(std::move(handover));
                     });
}

void ShotAreaPickerView::close_all() {
  if (state_.closing) return;
  dismiss(state_);
  relayout();
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
  QTimer::singleShot(kHandoverMs, QCoreApplication::instance(), [done = on_dismiss] {
    if (done) done();
  });
}

}  // namespace vexil_ui::windows::shot_area_picker

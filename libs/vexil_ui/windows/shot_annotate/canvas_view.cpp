#include "vexil_ui/windows/shot_annotate/canvas_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QWheelEvent>
#include <cmath>

#include "vexil_ui/windows/shot_annotate/frame.h"
#include "vexil_ui/windows/shot_annotate/geometry.h"
#include "vexil_ui/windows/shot_annotate/navigation.h"

namespace vexil_ui::windows::shot_annotate {

namespace {

// Above this many pixels the picture is drawn scaled from the source instead of from a cached
// pixmap (a zoomed picture can be far larger than the screen).
constexpr qint64 kMaxCachedPixels = qint64{4096} * 4096;

Point local_to_window(const QWidget* w, QPointF p) {
  const QPointF in_window = w->mapTo(w->window(), p);
  return {float(in_window.x()), float(in_window.y())};
}

}  // namespace

CanvasView::CanvasView(AnnotateState& state, const theme::ThemePalette& palette,
                       std::function<void()> changed, QWidget* parent)
    : QWidget(parent), state_(state), palette_(palette), changed_(std::move(changed)) {
  setObjectName("shot-annotate-canvas");
  setMinimumSize(0, 0);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
}

void CanvasView::set_picture(Pixels pixels, Size size) {
  const uint64_t need = uint64_t{size.width} * size.height * 4;
  if (!pixels || size.width == 0 || size.height == 0 || pixels->size() < need) {
    pixels_.reset();
    image_ = QImage();
  } else {
    pixels_ = std::move(pixels);
    image_ = QImage(pixels_->data(), int(size.width), int(size.height), int(size.width) * 4,
                    QImage::Format_ARGB32_Premultiplied);
  }
  scaled_valid_ = false;
  update();
}

void CanvasView::set_palette(const theme::ThemePalette& palette) {
  palette_ = palette;
  update();
}

bool CanvasView::record_bounds() {
  const QPoint origin = mapTo(window(), QPoint(0, 0));
  const Rect now{float(origin.x()), float(origin.y()), float(std::max(width(), 1)),
                 float(std::max(height(), 1))};
  Rect& slot = state_.canvas_bounds_slot;
  if (std::abs(now.x - slot.x) > 0.5f || std::abs(now.y - slot.y) > 0.5f ||
      std::abs(now.width - slot.width) > 1 || std::abs(now.height - slot.height) > 1) {
    slot = now;
    return true;
  }
  return false;
}

QRect CanvasView::picture_rect_local() const {
  const auto rect = image_rect(state_);
  if (!rect) return {};
  const QPoint origin = mapTo(window(), QPoint(0, 0));
  return QRectF(rect->x - origin.x(), rect->y - origin.y(), rect->width, rect->height)
      .toAlignedRect();
}

void CanvasView::ensure_scaled(const QSize& target) {
  if (scaled_valid_ && scaled_.size() == target) return;
  scaled_valid_ = true;
  if (image_.isNull() || target.isEmpty() || qint64(target.width()) * target.height() > kMaxCachedPixels) {
    scaled_ = QPixmap();
    return;
  }
  scaled_ = QPixmap::fromImage(
      image_.size() == target
          ? image_
          : image_.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void CanvasView::paintEvent(QPaintEvent* event) {
  last_paint_rect_ = event->rect();
  QPainter painter(this);
  painter.setClipRect(event->rect());
  painter.fillRect(event->rect(), theme::to_qcolor(palette_.window_background()));
  const QRect picture = picture_rect_local();
  if (picture.isEmpty() || !picture.intersects(event->rect())) return;
  const QRect exposed = picture.intersected(event->rect());
  if (shows_checkerboard(state_)) {
    painter.fillRect(exposed, Qt::white);
    const Checkerboard board = checkerboard(float(picture.width()), float(picture.height()));
    const QColor grey(0xC8, 0xC8, 0xC8);
    for (int row = 0; row < board.rows; ++row)
      for (int col = (row + 1) % 2; col < board.columns; col += 2) {
        const QRectF square(picture.x() + board.square * col, picture.y() + board.square * row,
                            board.square, board.square);
        const QRectF clipped = square.intersected(QRectF(picture));
        if (clipped.intersects(QRectF(exposed))) painter.fillRect(clipped, grey);
      }
  }
  if (image_.isNull()) return;
  ensure_scaled(picture.size());
  if (!scaled_.isNull()) {
    painter.drawPixmap(exposed, scaled_, exposed.translated(-picture.topLeft()));
  } else {
    // Zoomed far in: only the exposed part of the source is scaled.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double sx = double(image_.width()) / picture.width();
    const double sy = double(image_.height()) / picture.height();
    const QRectF source((exposed.x() - picture.x()) * sx, (exposed.y() - picture.y()) * sy,
                        exposed.width() * sx, exposed.height() * sy);
    painter.drawImage(QRectF(exposed), image_, source);
  }
  if (first_paint_) {
    auto fn = std::move(first_paint_);
    first_paint_ = nullptr;
    fn();
  }
}

void CanvasView::wheelEvent(QWheelEvent* event) {
  const Point pointer = local_to_window(this, event->position());
  bool moved = false;
  const QPoint pixels = event->pixelDelta();
  const QPoint angle = event->angleDelta();
  if (event->modifiers().testFlag(Qt::ControlModifier)) {
    // One 12 % step per notch; a touchpad's pinch arrives as pixel deltas.
    const int notches = angle.y() != 0 ? angle.y() : angle.x();
    moved = zoom_by_notches(state_, float(notches) / 120.0f, pointer);
  } else if (!pixels.isNull()) {
    moved = zoom_by_pixels(state_, -float(pixels.y()), pointer);
  } else {
    moved = pan_by_lines(state_, -float(angle.x()) / 120.0f, -float(angle.y()) / 120.0f);
  }
  event->accept();
  if (moved) changed();
}

void CanvasView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const Point pointer = local_to_window(this, event->position());
  const bool zoomed = state_.zoom > 1.001f;
  const bool empty_canvas =
      state_.tool == "select" &&
      hit_test_at(state_, view_to_image(state_, pointer)).kind == HitKind::Nothing;
  if (state_.space_held || (zoomed && empty_canvas)) {
    begin_pan(state_, pointer);
    setCursor(Qt::ClosedHandCursor);
    event->accept();
    changed();
    return;
  }
  event->ignore();
}

void CanvasView::mouseMoveEvent(QMouseEvent* event) {
  const Point pointer = local_to_window(this, event->position());
  if (move_pan(state_, pointer)) {
    changed();
    return;
  }
  state_.hover_point = view_to_image(state_, pointer);
  const bool pannable = state_.space_held || state_.zoom > 1.001f;
  setCursor(pannable ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && end_pan(state_)) {
    unsetCursor();
    changed();
  }
}

void CanvasView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  scaled_valid_ = false;
  if (record_bounds()) changed();
}

void CanvasView::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (record_bounds()) changed();
}

void CanvasView::changed() {
  update();
  if (changed_) changed_();
}

}  // namespace vexil_ui::windows::shot_annotate

#include "vexil_ui/windows/screenshots/editor/canvas/canvas_view.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPolygonF>
#include <QStyleHints>
#include <QTransform>
#include <QWheelEvent>
#include <cmath>
#include <mutex>

#include "vexil_ui/shell/defer.h"
#include "vexil_ui/text/input_line.h"
#include "vexil_ui/windows/screenshots/editor/canvas/color_readout.h"
#include "vexil_ui/windows/screenshots/editor/canvas/crop_drag.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/canvas/live.h"
#include "vexil_ui/windows/screenshots/editor/canvas/move.h"
#include "vexil_ui/windows/screenshots/editor/canvas/navigation.h"
#include "vexil_ui/windows/screenshots/editor/canvas/paint_parts.h"
#include "vexil_ui/windows/screenshots/editor/canvas/release.h"
#include "vexil_ui/windows/screenshots/editor/canvas/rotate_hint.h"
#include "vexil_ui/windows/screenshots/editor/canvas/text_bands.h"
#include "vexil_ui/windows/screenshots/editor/canvas/text_tail.h"
#include "vexil_ui/windows/screenshots/editor/frame.h"
#include "vexil_ui/windows/screenshots/editor/tools/switching.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

namespace {

// Above this many pixels the picture is drawn scaled from the source instead of from a cached
// pixmap (a zoomed picture can be far larger than the screen).
constexpr qint64 kMaxCachedPixels = qint64{4096} * 4096;
// Pictures of more pixels than this are scaled for the canvas on the worker pool: a smooth pass
// over them takes tens of milliseconds or more, which the window must not wait for (the editor's
// picture of a large shot is 2048 px wide).
constexpr qint64 kScaleInBackgroundPixels = qint64{1024} * 1024;
// A picture more than this many times larger than the canvas shows it is sampled, not smoothed,
// while its scaled copy is on its way: a smooth pass reads all of it, a sampled one only what
// the canvas shows.
constexpr int kSampledBeyond = 4;

// Pictures of more pixels than this get a preview sampled down to fit kPreviewSide on the worker
// pool when they are set (the opening shot of a large picture, before its working copy lands).
constexpr qint64 kPreviewBeyondPixels = qint64{4096} * 4096;
constexpr int kPreviewSide = 1600;
// The preview is asked for before the window shows: it goes before queued picture work.
constexpr int kPreviewPriority = 50;

// `source` scaled to `target` for the canvas. A source far larger than the target (a very large
// picture before its working copy is composed) is first sampled down to twice the target, so the
// smooth pass costs what the canvas shows, not what the picture holds.
QImage scale_for_canvas(QImage source, const QSize& target) {
  const QSize twice = target * 2;
  if (source.width() > twice.width() * 2 && source.height() > twice.height() * 2)
    source = source.scaled(twice, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  return source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

Point local_to_window(const QWidget* w, QPointF p) {
  const QPointF in_window = w->mapTo(w->window(), p);
  return {float(in_window.x()), float(in_window.y())};
}

PointerInput pointer_input(const QWidget* w, const AnnotateState& state, const QMouseEvent* e,
                           int clicks) {
  PointerInput in;
  in.window = local_to_window(w, e->position());
  in.image = view_to_image(state, in.window);
  const auto mods = e->modifiers();
  in.ctrl = mods.testFlag(Qt::ControlModifier);
  in.alt = mods.testFlag(Qt::AltModifier);
  in.shift = mods.testFlag(Qt::ShiftModifier);
  in.meta = mods.testFlag(Qt::MetaModifier);
  in.clicks = clicks;
  return in;
}

}  // namespace

struct PreviewSlot {
  mutable std::mutex lock;
  QImage image;
};

CanvasView::CanvasView(AnnotateState& state, const theme::ThemePalette& palette,
                       std::function<void()> changed, QWidget* parent)
    : QWidget(parent), state_(state), palette_(palette), changed_(std::move(changed)) {
  setObjectName("shot-annotate-canvas");
  setMinimumSize(0, 0);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
}

void CanvasView::set_picture(Pixels pixels, Size size) {
  // The scaled copy may wrap the pixels let go of below.
  scaled_ = QImage();
  const uint64_t need = uint64_t{size.width} * size.height * 4;
  if (!pixels || size.width == 0 || size.height == 0 || pixels->size() < need) {
    pixels_.reset();
    image_ = QImage();
  } else {
    pixels_ = std::move(pixels);
    // The composed picture holds straight (not premultiplied) alpha.
    image_ = QImage(pixels_->data(), int(size.width), int(size.height), int(size.width) * 4,
                    QImage::Format_ARGB32);
  }
  live_ = false;
  scaled_valid_ = false;
  scaling_ = false;
  ++scale_job_;
  preview_.reset();
  if (!image_.isNull() && qint64(image_.width()) * image_.height() > kPreviewBeyondPixels)
    start_preview();
  update();
}

void CanvasView::start_preview() {
  auto slot = std::make_shared<PreviewSlot>();
  preview_ = slot;
  // The slot is filled on the worker and read by paint: the first paint may come before the
  // main thread would run a closure sent back from the job.
  shell::in_lane(
      shell::Lane::General,
      [slot, pixels = pixels_, source = image_]() -> std::function<void()> {
        QImage small = source.scaled(QSize(kPreviewSide, kPreviewSide), Qt::KeepAspectRatio,
                                     Qt::FastTransformation);
        const std::lock_guard hold(slot->lock);
        slot->image = std::move(small);
        return {};
      },
      {}, kPreviewPriority);
}

QImage CanvasView::preview_for(const QSize& shown) const {
  if (!preview_) return {};
  QImage preview;
  {
    const std::lock_guard hold(preview_->lock);
    preview = preview_->image;
  }
  if (preview.width() < shown.width() || preview.height() < shown.height()) return {};
  return preview;
}

void CanvasView::set_live_picture(Pixels pixels, Size size, QRect dirty) {
  const uint64_t need = uint64_t{size.width} * size.height * 4;
  if (!pixels || size.width == 0 || size.height == 0 || pixels->size() < need) return;
  // The scaled copy may wrap the pixels let go of below; a composed picture brings a new one.
  scaled_valid_ = false;
  scaled_ = QImage();
  pixels_ = std::move(pixels);
  image_ = QImage(pixels_->data(), int(size.width), int(size.height), int(size.width) * 4,
                  QImage::Format_ARGB32);
  live_ = true;
  scaling_ = false;
  ++scale_job_;
  update(dirty);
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
  const auto ratio = float(devicePixelRatioF());
  bool changed = false;
  if (ratio != state_.pixel_ratio) {
    state_.pixel_ratio = ratio;
    changed = true;
  }
  if (std::abs(now.x - slot.x) > 0.5f || std::abs(now.y - slot.y) > 0.5f ||
      std::abs(now.width - slot.width) > 1 || std::abs(now.height - slot.height) > 1) {
    slot = now;
    return true;
  }
  return changed;
}

QRectF CanvasView::picture_rect_exact() const {
  const auto rect = image_rect(state_);
  if (!rect) return {};
  const QPoint origin = mapTo(window(), QPoint(0, 0));
  const QRectF at(rect->x - origin.x(), rect->y - origin.y(), rect->width, rect->height);
  // Shown at its own size, the picture lies on whole device pixels with its own size: one of its
  // pixels a pixel of the screen, not stretched over one more by the rounding of a fractional
  // place.
  const qreal ratio = devicePixelRatioF();
  if (!image_.isNull() && std::abs(at.width() * ratio - image_.width()) < 0.5 &&
      std::abs(at.height() * ratio - image_.height()) < 0.5)
    return QRectF(QPointF(std::round(at.x() * ratio) / ratio, std::round(at.y() * ratio) / ratio),
                  QSizeF(image_.width() / ratio, image_.height() / ratio));
  // Scaled, it fills whole points: a fractional edge would leave part of a row of the
  // checkerboard under it showing, a dashed line along the picture.
  return QRectF(at.toAlignedRect());
}

QRect CanvasView::picture_rect_local() const { return picture_rect_exact().toAlignedRect(); }

QSize CanvasView::picture_pixels() const {
  return (picture_rect_exact().size() * devicePixelRatioF()).toSize();
}

void CanvasView::ensure_scaled(const QSize& target) {
  if (scaled_valid_ && scaled_.size() == target) return;
  if (scaling_ && scaling_target_ == target) return;
  if (image_.isNull() || target.isEmpty() ||
      qint64(target.width()) * target.height() > kMaxCachedPixels) {
    scaled_valid_ = true;
    scaled_ = QImage();
    return;
  }
  if (image_.size() == target) {
    scaled_valid_ = true;
    scaled_ = image_;
    return;
  }
  if (qint64(image_.width()) * image_.height() > kScaleInBackgroundPixels) {
    scaled_valid_ = false;
    scaled_ = QImage();
    scale_in_background(target);
    return;
  }
  scaled_valid_ = true;
  scaled_ = scale_for_canvas(image_, target);
}

void CanvasView::scale_in_background(const QSize& target) {
  const uint64_t job = ++scale_job_;
  scaling_ = true;
  scaling_target_ = target;
  QPointer<CanvasView> self(this);
  // The pixels are held by the job, so the image it wraps stays valid while it runs.
  shell::in_background(
      [self, job, target, pixels = pixels_, source = image_]() -> std::function<void()> {
        auto scaled = std::make_shared<QImage>(scale_for_canvas(source, target));
        return [self, job, target, scaled, pixels] {
          if (self.isNull() || self->scale_job_ != job) return;
          self->scaling_ = false;
          self->scaled_valid_ = true;
          self->scaled_ = std::move(*scaled);
          if (self->picture_pixels() == target) self->update();
        };
      },
      [self, job](const std::string&) {
        if (!self.isNull() && self->scale_job_ == job) self->scaling_ = false;
      });
}

void CanvasView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setClipRect(event->rect());
  painter.fillRect(event->rect(), theme::to_qcolor(palette_[theme::Role::WindowBackground]));
  const QRect picture = picture_rect_local();
  if (picture.isEmpty() || !picture.intersects(event->rect())) return;
  const QRect exposed = picture.intersected(event->rect());
  // Under a picture the checkerboard shows only where the picture is not opaque (an opened file
  // with transparency); without one yet, only where the output itself can show transparency.
  if (!image_.isNull() || shows_checkerboard(state_)) {
    // Only under the picture: at its own size on a fractional scale it is a little narrower than
    // the whole points around it.
    painter.save();
    painter.setClipRect(picture_rect_exact(), Qt::IntersectClip);
    paint_checkerboard(painter, picture, exposed);
    painter.restore();
  }
  if (image_.isNull()) return;
  // The copy is scaled to the device pixels the picture covers: at its own size that is the
  // picture itself, one of its pixels per device pixel, at any scale of the screen.
  const QSize pixels = picture_pixels();
  if (!live_) ensure_scaled(pixels);
  if (!live_ && !scaled_.isNull() && scaled_.size() == pixels) {
    painter.drawImage(picture_rect_exact(), scaled_);
  } else {
    // Zoomed far in, a live picture, or a large picture whose scaled copy is on its way: only
    // the exposed part of the source is scaled.
    const bool far_larger = image_.width() > picture.width() * kSampledBeyond &&
                            image_.height() > picture.height() * kSampledBeyond;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !far_larger);
    // A very large picture is sampled from its preview when it has come: the same pixels the
    // picture would give, read from a few megabytes instead of the whole picture.
    const QImage preview = far_larger && !live_ ? preview_for(picture.size()) : QImage();
    const QImage& from = preview.isNull() ? image_ : preview;
    const double sx = double(from.width()) / picture.width();
    const double sy = double(from.height()) / picture.height();
    const QRectF source((exposed.x() - picture.x()) * sx, (exposed.y() - picture.y()) * sy,
                        exposed.width() * sx, exposed.height() * sy);
    painter.drawImage(QRectF(exposed), from, source);
  }
  paint_marks(painter);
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
  // A press on the canvas ends typing in a size box (leaving it applies what was typed), and
  // the keys are the editor's again.
  if (QWidget* box = QApplication::focusWidget();
      qobject_cast<text::InputLine*>(box) != nullptr && window()->isAncestorOf(box)) {
    box->clearFocus();
    window()->setFocus();
  }
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const Point pointer = local_to_window(this, event->position());
  const bool zoomed = state_.zoom > 1.001f;
  const Point at = view_to_image(state_, pointer);
  const bool empty_canvas = state_.tool == Tool::select && !state_.text_edit &&
                            !hit_arrow_handle(state_, at) &&
                            hit_test_at(state_, at).kind == HitKind::Nothing;
  if (!state_.text_edit && (state_.space_held || (zoomed && empty_canvas))) {
    begin_pan(state_, pointer);
    setCursor(Qt::ClosedHandCursor);
    event->accept();
    changed();
    return;
  }
  // Click counts: a second press within the double-click interval and near the first.
  const qint64 now = clicks_.isValid() ? clicks_.elapsed() : -1;
  const QPointF pos = event->position();
  if (now >= 0 && now <= QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
      (pos - last_press_).manhattanLength() <= 6)
    ++click_count_;
  else
    click_count_ = 1;
  clicks_.start();
  last_press_ = pos;
  const PointerOutcome out = press(state_, pointer_input(this, state_, event, click_count_));
  if (!out.handled) return event->ignore();
  event->accept();
  pointer_outcome(out.recompose, out.redraw);
}

void CanvasView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt reports the second press of a double click here; it is counted as a press.
  mousePressEvent(event);
}

void CanvasView::mouseMoveEvent(QMouseEvent* event) {
  const Point pointer = local_to_window(this, event->position());
  if (update_picked_color(state_, pointer) && readout_changed_) readout_changed_();
  if (move_pan(state_, pointer)) {
    changed();
    return;
  }
  const PointerOutcome out = canvas::move(state_, pointer_input(this, state_, event, 1));
  update_cursor();
  show_band_marker();
  if (!out.handled) return;
  if (state_.drag) {
    // A move inside a drag changes only the picture: the window's widgets stay as they are and
    // the live drawing repaints only where the dragged layers were and are.
    if (out.recompose && layers_changed_)
      layers_changed_();
    else if (out.redraw)
      update();
    return;
  }
  pointer_outcome(out.recompose, out.redraw);
}

void CanvasView::show_band_marker() {
  const auto marker = band_marker(state_);
  const QRect now =
      marker ? QRectF(marker->box.x, marker->box.y, marker->box.width, marker->box.height)
                   .toAlignedRect()
                   .adjusted(-2, -2, 2, 2)
             : QRect();
  if (now != marker_shown_) update(now.united(marker_shown_));
  marker_shown_ = now;
}

void CanvasView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  // The tool's marker under the pointer goes with the pointer; a drag keeps its own.
  if (!state_.drag && (state_.hover_point || state_.text_band)) {
    state_.hover_point.reset();
    state_.text_band.reset();
    show_band_marker();
    update();
  }
  if (clear_picked_color(state_) && readout_changed_) readout_changed_();
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (end_pan(state_)) {
    update_cursor();
    changed();
    return;
  }
  const PointerOutcome out = release(state_, pointer_input(this, state_, event, 1));
  if (out.handled) pointer_outcome(out.recompose, out.redraw);
}

void CanvasView::pointer_outcome(bool recompose, bool redraw) {
  if (recompose && layers_changed_) layers_changed_();
  if (redraw || recompose) changed();
}

void CanvasView::update_cursor() {
  if (state_.space_held || (state_.zoom > 1.001f && state_.tool == Tool::select && !state_.drag)) {
    setCursor(Qt::OpenHandCursor);
    return;
  }
  const Tool tool = state_.tool;
  if (show_rotate_hint(*this, state_)) return setCursor(rotate_cursor());
  const bool on_text_handle =
      !state_.drag && state_.hover_point && hit_text_handle(state_, *state_.hover_point);
  if (state_.drag && state_.drag->kind == kTextTail)
    setCursor(Qt::ClosedHandCursor);
  else if (on_text_handle && (tool == Tool::text || tool == Tool::select))
    setCursor(Qt::PointingHandCursor);
  else if (tool == Tool::crop)
    setCursor(crop_cursor());
  else if (tool == Tool::text)
    setCursor(Qt::IBeamCursor);
  else if (tools::draws_layers(tool) || tool == Tool::crop)
    setCursor(Qt::CrossCursor);
  else if (state_.drag && state_.drag->kind == kLayerMove)
    setCursor(Qt::ClosedHandCursor);
  else if (!state_.drag && state_.hover_point)
    setCursor(hover_cursor());
  else
    setCursor(Qt::ArrowCursor);
}

namespace {

Qt::CursorShape resize_cursor(std::optional<BoxHandle> view_handle) {
  if (!view_handle) return Qt::ArrowCursor;
  switch (handle_cursor(*view_handle)) {
    case CursorKind::ResizeLeftRight:
      return Qt::SizeHorCursor;
    case CursorKind::ResizeUpDown:
      return Qt::SizeVerCursor;
    case CursorKind::ResizeNwSe:
      return Qt::SizeFDiagCursor;
    case CursorKind::ResizeNeSw:
      return Qt::SizeBDiagCursor;
    default:
      return Qt::ArrowCursor;
  }
}

}  // namespace

Qt::CursorShape CanvasView::crop_cursor() const {
  if (state_.drag && state_.drag->kind == kCropMove) return Qt::ClosedHandCursor;
  if (state_.drag && state_.drag->kind == kCropHandle) return resize_cursor(state_.drag->handle);
  if (state_.drag || !state_.hover_point) return Qt::CrossCursor;
  if (const auto handle = crop_handle_at(state_)) return resize_cursor(*handle);
  if (const auto& r = state_.pending_crop) {
    const Point p = *state_.hover_point;
    if (p.x >= r->x && p.x <= r->x + r->width && p.y >= r->y && p.y <= r->y + r->height)
      return Qt::SizeAllCursor;
  }
  return Qt::CrossCursor;
}

Qt::CursorShape CanvasView::hover_cursor() const {
  if (slice_handle_at(state_)) return Qt::SizeVerCursor;
  const CanvasHit hit = hit_test_at(state_, *state_.hover_point);
  if (hit.kind == HitKind::Layer) return Qt::SizeAllCursor;
  if (hit.kind != HitKind::LayerHandle || !hit.handle) return Qt::ArrowCursor;
  return resize_cursor(rotate_handle(state_.transform, *hit.handle));
}

void CanvasView::paint_marks(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  paint_crop_and_band(painter, state_, size());
  const QColor mark_colour = theme::to_qcolor(palette_[theme::Role::Accent]);
  if (const auto erase = mosaic_erase_box(state_)) {
    // The mosaic eraser shows the area it clears, without handles.
    painter.setPen(QPen(mark_colour, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(erase->x, erase->y, erase->width, erase->height));
  }
  if (const auto marker = band_marker(state_))
    paint_band_marker(painter, *marker, state_.tool == Tool::mosaic);
  paint_capture_drag(painter, state_, mark_colour);
  paint_marquee(painter, state_, mark_colour);
  auto marks = selection_marks(state_);
  for (SelectionMark& mark : picture_marks(state_)) marks.push_back(std::move(mark));
  if (marks.empty() && !state_.text_edit) return;
  // Marks come in canvas px, this widget's own coordinates.
  const auto local = [](Point p) { return QPointF(p.x, p.y); };
  QPen line(mark_colour, 1);
  for (const SelectionMark& mark : marks) {
    if (mark.outline) {
      painter.setPen(line);
      painter.setBrush(Qt::NoBrush);
      QPolygonF poly;
      for (const Point& c : mark.corners) poly << local(c);
      painter.drawPolygon(poly);
    }
    painter.setPen(QPen(mark_colour, 1.5));
    painter.setBrush(Qt::white);
    for (const Point& h : mark.handles)
      painter.drawRect(QRectF(local(h) - QPointF(4, 4), QSizeF(8, 8)));
    for (const Point& k : mark.knots) painter.drawEllipse(local(k), 5, 5);
    if (mark.rotate_knob)
      paint_rotate_knob(painter, local(mark.corners[1]), local(*mark.rotate_knob), mark_colour);
  }
  if (const auto box = text_input_box(state_)) {
    QPen dash(mark_colour, 1, Qt::DashLine);
    painter.setPen(dash);
    painter.setBrush(Qt::NoBrush);
    const QPointF a = local({box->x, box->y});
    painter.drawRect(QRectF(a, QSizeF(box->width, box->height)).adjusted(-3, -3, 3, 3));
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

}  // namespace vexil_ui::windows::screenshots::editor::canvas

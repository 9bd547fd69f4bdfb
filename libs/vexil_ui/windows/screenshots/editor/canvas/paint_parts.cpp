#include "vexil_ui/windows/screenshots/editor/canvas/paint_parts.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QRect>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "vexil_ui/windows/screenshots/editor/canvas/crop_drag.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/canvas/live.h"
#include "vexil_ui/windows/screenshots/editor/canvas/marquee.h"
#include "vexil_ui/windows/screenshots/editor/canvas/text_bands.h"
#include "vexil_ui/windows/screenshots/editor/frame.h"
#include "vexil_ui/windows/screenshots/editor/tools/switching.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

namespace {

// The frame over the crop area and the slice band: outline, thirds, corner brackets and edge
// ticks in white.
void paint_crop_frame(QPainter& painter, const QRectF& r) {
  const double x = r.x(), y = r.y(), w = std::max(r.width(), 1.0), h = std::max(r.height(), 1.0);
  const QColor white(255, 255, 255, 240);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(white, 1.5));
  painter.drawRect(QRectF(x, y, w, h));
  painter.setPen(QPen(QColor(255, 255, 255, 153), 1));
  for (int k = 1; k <= 2; ++k) {
    painter.drawLine(QPointF(x + w * k / 3, y), QPointF(x + w * k / 3, y + h));
    painter.drawLine(QPointF(x, y + h * k / 3), QPointF(x + w, y + h * k / 3));
  }
  const double arm = std::max(std::min({0.18 * w, 0.18 * h, 18.0}), 10.0);
  const double tick = std::max(std::min({0.12 * w, 0.12 * h, 12.0}), 8.0);
  painter.setPen(QPen(white, 3, Qt::SolidLine, Qt::FlatCap));
  const auto bracket = [&](QPointF corner, double dx, double dy) {
    painter.drawPolyline(
        QPolygonF{corner + QPointF(0, dy * arm), corner, corner + QPointF(dx * arm, 0)});
  };
  bracket({x, y}, 1, 1);
  bracket({x + w, y}, -1, 1);
  bracket({x, y + h}, 1, -1);
  bracket({x + w, y + h}, -1, -1);
  painter.drawLine(QPointF(x + w / 2 - tick / 2, y), QPointF(x + w / 2 + tick / 2, y));
  painter.drawLine(QPointF(x + w / 2 - tick / 2, y + h), QPointF(x + w / 2 + tick / 2, y + h));
  painter.drawLine(QPointF(x, y + h / 2 - tick / 2), QPointF(x, y + h / 2 + tick / 2));
  painter.drawLine(QPointF(x + w, y + h / 2 - tick / 2), QPointF(x + w, y + h / 2 + tick / 2));
}

}  // namespace

void paint_checkerboard(QPainter& painter, const QRect& picture, const QRect& exposed) {
  const Checkerboard board = checkerboard(float(picture.width()), float(picture.height()));
  // One textured fill, however many squares show.
  QImage cells(2, 2, QImage::Format_RGB32);
  cells.fill(Qt::white);
  cells.setPixel(1, 0, qRgb(0xC8, 0xC8, 0xC8));
  cells.setPixel(0, 1, qRgb(0xC8, 0xC8, 0xC8));
  QBrush brush(cells);
  brush.setTransform(
      QTransform::fromTranslate(picture.x(), picture.y()).scale(board.square, board.square));
  painter.fillRect(exposed, brush);
}

void paint_band_marker(QPainter& painter, const BandMarker& marker, bool mosaic) {
  const QColor fill = mosaic ? QColor(0x2C, 0x2C, 0x2C, 112) : QColor(0xF5, 0xD9, 0x0A, 120);
  const QColor border = mosaic ? QColor(0x11, 0x11, 0x11, 204) : QColor(0xC4, 0xA0, 0x00, 238);
  const QRectF box(marker.box.x, marker.box.y, marker.box.width, marker.box.height);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(marker.on_band ? 1.0 : 0.4);
  painter.setPen(QPen(border, 1));
  painter.setBrush(fill);
  painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  painter.restore();
}

void paint_capture_drag(QPainter& painter, const AnnotateState& state, const QColor& guide) {
  if (const auto ghost = capture_ghost(state)) {
    const QImage pixels(ghost->image->data(), int(ghost->width), int(ghost->height),
                        int(ghost->width) * 4, QImage::Format_ARGB32);
    QPolygonF quad;
    for (const Point& c : ghost->corners) quad << QPointF(c.x, c.y);
    QTransform place;
    const QPolygonF own(QRectF(0, 0, ghost->width, ghost->height));
    if (QTransform::quadToQuad(QPolygonF(own.mid(0, 4)), quad, place)) {
      painter.save();
      painter.setTransform(place, true);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.setOpacity(0.85);
      painter.drawImage(QPointF(0, 0), pixels);
      painter.restore();
    }
  }
  // The guides: crisp 1 px lines, on whole pixels.
  for (const GuideLine& line : capture_guides(state)) {
    const float left = std::min(line.from.x, line.to.x), top = std::min(line.from.y, line.to.y);
    const float w = std::max(std::abs(line.to.x - line.from.x), 1.0f);
    const float h = std::max(std::abs(line.to.y - line.from.y), 1.0f);
    painter.fillRect(QRectF(std::floor(left), std::floor(top), w < 1.5f ? 1 : w, h < 1.5f ? 1 : h),
                     guide);
  }
}

void paint_marquee(QPainter& painter, const AnnotateState& state, const QColor& accent) {
  const auto area = marquee_rect(state);
  if (!area) return;
  QPolygonF corners;
  for (const Point& p : {Point{area->x, area->y}, Point{area->x + area->width, area->y},
                         Point{area->x + area->width, area->y + area->height},
                         Point{area->x, area->y + area->height}}) {
    const Point v = image_to_view(state, p);
    corners << QPointF(v.x, v.y);
  }
  QColor tint = accent;
  tint.setAlpha(40);
  painter.save();
  painter.setPen(QPen(accent, 1));
  painter.setBrush(tint);
  painter.drawPolygon(corners);
  painter.restore();
}

void paint_rotate_knob(QPainter& painter, const QPointF& corner, const QPointF& knob,
                       const QColor& accent) {
  constexpr double kRadius = 7;
  painter.save();
  painter.setPen(QPen(accent, 1));
  const QPointF along = knob - corner;
  const double length = std::max(std::hypot(along.x(), along.y()), 1e-3);
  // From the corner handle's edge to the knob's.
  painter.drawLine(corner + along * (5 / length), knob - along * (kRadius / length));
  painter.setPen(QPen(accent, 1.5));
  painter.setBrush(Qt::white);
  painter.drawEllipse(knob, kRadius, kRadius);
  // Three quarters of a circle with an arrow head at its end: "turn".
  const QRectF ring(knob - QPointF(3.5, 3.5), QSizeF(7, 7));
  painter.setBrush(Qt::NoBrush);
  painter.drawArc(ring, 90 * 16, 270 * 16);
  const QPointF tip(knob.x() + 3.5, knob.y());
  painter.setBrush(accent);
  painter.drawPolygon(
      QPolygonF{tip + QPointF(-2.5, 1), tip + QPointF(2.5, 1), tip + QPointF(0, -2)});
  painter.restore();
}

// The crop area dims what it leaves out; the band of rows to cut is tinted red.
void paint_crop_and_band(QPainter& painter, const AnnotateState& state, const QSize& canvas) {
  if (state.tool == Tool::crop) {
    if (const auto box = crop_rect_in_view(state)) {
      const QRectF r(box->x, box->y, box->width, box->height);
      const QColor dim(0, 0, 0, 166);
      const double W = canvas.width(), H = canvas.height();
      const QRectF parts[] = {{0, 0, W, r.y()},
                              {0, r.y(), r.x(), r.height()},
                              {r.right(), r.y(), W - r.right(), r.height()},
                              {0, r.bottom(), W, H - r.bottom()}};
      for (const QRectF& part : parts)
        if (part.width() > 0.5 && part.height() > 0.5) painter.fillRect(part, dim);
      paint_crop_frame(painter, r);
    }
  }
  if (const auto band = slice_band_in_view(state)) {
    const QRectF r(band->x, band->y, band->width, band->height);
    if (r.width() > 0.5 && r.height() > 0.5) painter.fillRect(r, QColor(0xE1, 0x1D, 0x48, 77));
    paint_crop_frame(painter, r);
  }
}

}  // namespace vexil_ui::windows::screenshots::editor::canvas

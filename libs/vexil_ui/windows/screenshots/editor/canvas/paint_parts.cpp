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

#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/canvas/live.h"
#include "vexil_ui/windows/screenshots/editor/canvas/marquee.h"
#include "vexil_ui/windows/screenshots/editor/canvas/text_bands.h"
#include "vexil_ui/windows/screenshots/editor/frame.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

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

}  // namespace vexil_ui::windows::screenshots::editor::canvas

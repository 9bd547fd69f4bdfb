#include "vexil_ui/painters/chip_previews.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "vexil_app/overlay/geometry.h"

namespace vexil_ui::painters {

namespace {

PreviewShape filled(QPainterPath path) { return {std::move(path), true, 0}; }

PreviewShape stroked(QPainterPath path, qreal width) { return {std::move(path), false, width}; }

PreviewShape box(qreal x, qreal y, qreal w, qreal h) {
  QPainterPath path;
  path.addRect(QRectF(x, y, w, h));
  return filled(std::move(path));
}

QPainterPath polyline(std::initializer_list<QPointF> points, bool close) {
  QPainterPath path;
  bool first = true;
  for (const QPointF& p : points) {
    if (first)
      path.moveTo(p);
    else
      path.lineTo(p);
    first = false;
  }
  if (close) path.closeSubpath();
  return path;
}

PreviewShape line(QPointF a, QPointF b, qreal width) {
  return stroked(polyline({a, b}, false), width);
}

// The 24-sided circle the discs and round outlines are made of.
QPainterPath ring(QPointF centre, qreal radius) {
  QPainterPath path;
  for (int i = 0; i <= 24; ++i) {
    const double angle = i * 15.0 * std::numbers::pi / 180.0;
    const QPointF p = centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
    if (i == 0)
      path.moveTo(p);
    else
      path.lineTo(p);
  }
  path.closeSubpath();
  return path;
}

PreviewShape disc(QPointF centre, qreal radius) { return filled(ring(centre, radius)); }

}  // namespace

Preview step_shape_preview(uint8_t shape, bool fill, const QRectF& b) {
  const QPointF c = b.center();
  if (shape == 0) return {fill ? disc(c, 8) : stroked(ring(c, 8), 1.8)};
  if (fill) return {box(c.x() - 7, c.y() - 7, 14, 14)};
  return {stroked(
      polyline({c + QPointF(-7, -7), c + QPointF(7, -7), c + QPointF(7, 7), c + QPointF(-7, 7)},
               true),
      1.8)};
}

Preview highlight_preview(uint8_t style, const QRectF& b) {
  const qreal cy = b.center().y();
  const QPointF a(b.x() + 6, cy), e(b.right() - 6, cy);
  switch (style) {
    case 1:
      return {line(a, e, 7)};
    case 2:
      return {box(b.x() + 6, cy - 5, b.width() - 12, 10)};
    case 3:
      return {line(a, e, 10)};
    default:
      return {box(b.x() + 8, b.y() + 4, b.width() - 16, b.height() - 8)};
  }
}

Preview path_preview(uint8_t kind, const QRectF& b) {
  const qreal cy = b.center().y();
  const QPointF p0(b.x() + 6, cy), p2(b.right() - 6, cy);
  if ((kind & 1) == 0) return {line(p0, p2, 2)};
  const QPointF p1((p0.x() + p2.x()) / 2, cy - 7);
  QPainterPath path;
  for (int k = 0; k <= 8; ++k) {
    const qreal t = k / 8.0, u = 1 - t;
    const QPointF p = u * u * p0 + 2 * t * u * p1 + t * t * p2;
    if (k == 0)
      path.moveTo(p);
    else
      path.lineTo(p);
  }
  return {stroked(std::move(path), 2)};
}

Preview arrow_head_preview(uint8_t head, const QRectF& b) {
  const qreal cy = b.center().y();
  const QPointF s(b.x() + 8, cy), e(b.right() - 8, cy);
  if (head == 7) {
    const std::array<vexil_app::overlay::OverlayPoint, 2> ends = {
        vexil_app::overlay::OverlayPoint{float(s.x()), float(s.y())},
        vexil_app::overlay::OverlayPoint{float(e.x()), float(e.y())}};
    const auto polygon = vexil_app::overlay::taper_arrow_polygon(ends, 3);
    if (polygon.size() < 3) return {};
    QPainterPath path;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const QPointF p(polygon[i].x, polygon[i].y);
      if (i == 0)
        path.moveTo(p);
      else
        path.lineTo(p);
    }
    path.closeSubpath();
    return {filled(std::move(path))};
  }
  Preview out = {line(s, e, 2)};
  const QPointF d = e - s;
  const qreal length = std::hypot(d.x(), d.y());
  const QPointF u = d / std::max(length, 1.0);
  const QPointF n(u.y(), -u.x());
  const QPointF base = e - 9 * u;
  switch (head) {
    case 1:
      out.push_back(stroked(polyline({base + 4.95 * n, e, base - 4.95 * n}, false), 2));
      break;
    case 2:
      out.push_back(filled(polyline({e, base + 4.5 * n, base - 4.5 * n}, true)));
      break;
    case 3:
      out.push_back(filled(polyline({e, base + 4.5 * n, base - 4.5 * n}, true)));
      out.push_back(filled(polyline({s, s + 9 * u + 4.5 * n, s + 9 * u - 4.5 * n}, true)));
      break;
    case 4:
      out.push_back(stroked(polyline({base + 3.42 * n, e, base - 3.42 * n}, false), 2));
      break;
    case 5:
      out.push_back(filled(polyline({e, base + 4.5 * n, e - 12.6 * u, base - 4.5 * n}, true)));
      break;
    case 6:
      out.push_back(disc(e, 2.8));
      break;
    default:
      break;
  }
  return out;
}

Preview mosaic_preview(uint8_t style, const QRectF& b) {
  const qreal X = b.x() + 4, Y = b.y() + 4;
  const qreal W = std::max(b.width() - 8, 4.0), H = std::max(b.height() - 8, 4.0);
  Preview out;
  switch (style) {
    case 0:
      for (int r = 0; Y + 5 * r < Y + H; ++r)
        for (int c = 0; X + 5 * c < X + W; ++c)
          if ((r + c) % 2 == 0) {
            const qreal x = X + 5 * c, y = Y + 5 * r;
            out.push_back(box(x, y, std::min(5.0, X + W - x), std::min(5.0, Y + H - y)));
          }
      break;
    case 1:
      for (int i = 0; i < 4; ++i) {
        out.push_back(disc(QPointF(X + 8 + 14 * i, Y + 6), 2.4));
        out.push_back(disc(QPointF(X + 8 + 14 * i, Y + 16), 2.4));
      }
      break;
    case 2:
      for (int k = 0; Y + 10 * k < Y + H; ++k) out.push_back(box(X, Y + 10 * k, W, 3));
      break;
    case 3: {
      // Column by column, the rows each column fills.
      static constexpr std::array<std::array<int, 3>, 6> kRows = {
          {{1, 2, -1}, {0, 2, -1}, {0, 1, -1}, {0, 1, 2}, {1, 2, -1}, {0, 2, -1}}};
      for (int c = 0; c < 6; ++c)
        for (int r : kRows[std::size_t(c)])
          if (r >= 0) out.push_back(box(X + 11 * c, Y + 6 * r, 8, 5));
      break;
    }
    case 4: {
      static constexpr std::array<std::array<qreal, 2>, 8> kAt = {
          {{0, 0}, {24, 0}, {48, 0}, {18, 7}, {42, 7}, {0, 14}, {24, 14}, {48, 14}}};
      for (const auto& at : kAt) out.push_back(box(X + at[0], Y + at[1], 10, 5.5));
      break;
    }
    case 5:
      out.push_back(box(X, Y, W, H));
      break;
    case 6:
      out.push_back(disc(QPointF(X + 0.32 * W, Y + 0.52 * H), 7));
      out.push_back(disc(QPointF(X + 0.52 * W, Y + 0.48 * H), 9));
      out.push_back(disc(QPointF(X + 0.72 * W, Y + 0.5 * H), 6.5));
      break;
    default: {
      static constexpr std::array<std::array<qreal, 2>, 8> kAt = {
          {{0, 0}, {30, 13.2}, {5, 11}, {35, 8.8}, {10, 6.6}, {40, 4.4}, {15, 2.2}, {45, 0}}};
      for (const auto& at : kAt) out.push_back(box(X + at[0], Y + at[1], 7, 5));
      break;
    }
  }
  return out;
}

void paint_preview(QPainter& painter, const Preview& preview, const QColor& colour) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  for (const PreviewShape& shape : preview) {
    if (shape.fill) {
      painter.fillPath(shape.path, colour);
    } else {
      painter.strokePath(shape.path, QPen(colour, std::max(shape.width, 1.0), Qt::SolidLine,
                                          Qt::RoundCap, Qt::RoundJoin));
    }
  }
  painter.restore();
}

}  // namespace vexil_ui::painters
